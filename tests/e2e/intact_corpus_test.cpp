// Whole packages of both corpora, written by office suites and by the presentation program
// itself, are not damaged: deep salvage must give every one of them back as it was, part for
// part and byte for byte, with nothing added and the exit status that says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "support/corpus.h"
#include "support/files.h"
#include "support/office.h"
#include "support/zip_reader.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

TEST(IntactCorpusTest, WholeDecksComeBackByteForByteWithExitZero) {
  struct Deck {
    fs::path original;
    std::string name;  // as given to the tool
  };
  std::vector<Deck> decks;
  for (const auto& [folder, prefix] :
       {std::pair{ZIZO_CORPUS_DIR, "c-"}, std::pair{ZIZO_OFFICE_CORPUS_DIR, "o-"}}) {
    const std::vector<fs::path> files = CorpusFiles(folder);
    if (files.empty())
      std::cout << "[ skipped  ] no corpus at " << folder << "\n";
    for (const fs::path& file : files)
      decks.push_back({file, prefix + file.filename().string() + ".zizo"});
  }
  if (decks.empty())
    GTEST_SKIP() << "neither corpus is there: intact-deck test skipped";

  TempDir work;
  fs::create_directories(work.path() / "in");
  fs::create_directories(work.path() / "out");
  std::string files;
  for (const Deck& deck : decks) {
    fs::copy_file(deck.original, work.path() / "in" / deck.name);
    AppendQuoted(files, (work.path() / "in" / deck.name).string());
  }
  const fs::path log = work.path() / "log";
  const int status = Shell(
      "TMPDIR=" + Quote(work.path().string()) + " " + Quote(ZIZO_REPAIR_BINARY) + " --deep --out " +
      Quote((work.path() / "out").string()) + files + " >" + Quote(log.string()) + " 2>&1");
  EXPECT_EQ(status, 0) << "every file repaired whole; the log:\n" << ReadFile(log);

  for (const Deck& deck : decks) {
    SCOPED_TRACE(deck.name);
    const std::map<std::string, ZipPart> original = ReadZipParts(ReadFile(deck.original));
    const fs::path saved = work.path() / "out" / ("VORNEX_" + deck.name);
    ASSERT_TRUE(fs::exists(saved));
    const std::map<std::string, ZipPart> got = ReadZipParts(ReadFile(saved));
    for (const auto& [name, part] : original) {
      const auto found = got.find(name);
      if (found == got.end()) {
        ADD_FAILURE() << name << " is missing";
      } else {
        EXPECT_TRUE(found->second.data == part.data) << name << " differs";
      }
    }
    for (const auto& [name, part] : got)
      EXPECT_EQ(original.count(name), 1u) << name << " was added";
  }
  std::cout << "[ intact   ] " << decks.size() << " whole decks repaired and compared\n";
}

}  // namespace
}  // namespace zizo::testing
