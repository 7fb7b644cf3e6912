// strict-check ORIGINAL SAVED: the rules of the strict check that SAVED breaks and ORIGINAL
// keeps, one per line; exit 1 when there are any. A developer's tool beside the tests.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "support/files.h"
#include "support/strict_package.h"

int main(int argc, char** argv) {
  using namespace zizo::testing;
  if (argc != 3) {
    std::fprintf(stderr, "usage: strict-check ORIGINAL SAVED\n");
    return 2;
  }
  try {
    const auto original = ReadZipParts(ReadFile(argv[1]));
    const auto saved = ReadZipParts(ReadFile(argv[2]));
    const auto breaks =
        NewStrictBreaks(original, saved, std::filesystem::path(argv[2]).filename().string());
    std::fputs(StrictBreaksText(breaks).c_str(), stdout);
    return breaks.empty() ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "strict-check: %s\n", error.what());
    return 2;
  }
}
