// Generated data for the benchmarks.
#include "bench_data.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace zizo::bench {

using testing::Method;
using testing::ZipBuilder;

// XML that compresses about as well as real slide parts.
std::string SlideLikeXml(std::mt19937& random, size_t bytes) {
  std::string xml = "<?xml version=\"1.0\"?><p:sld>";
  while (xml.size() < bytes) {
    xml += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(random() % 10000) +
           "\" name=\"Shape " + std::to_string(random() % 500) + "\"/></p:nvSpPr><a:off x=\"" +
           std::to_string(random() % 9144000) + "\" y=\"" + std::to_string(random() % 6858000) +
           "\"/><a:t>word" + std::to_string(random()) + "</a:t></p:sp>";
  }
  return xml + "</p:sld>";
}

// Every third part is stored media (random bytes, most of the file), the others deflated XML.
Package MakePackage(size_t target) {
  std::mt19937 random(7);
  ZipBuilder zip;
  std::vector<bool> is_deflated;
  int part = 0;
  while (zip.LocalPart().size() < target) {
    ++part;
    if (part % 3 == 0) {
      std::string media(1 << 20, '\0');
      for (char& c : media)
        c = static_cast<char>(random());
      zip.Add("ppt/media/image" + std::to_string(part) + ".png", media, Method::Stored);
      is_deflated.push_back(false);
    } else {
      zip.Add("ppt/slides/slide" + std::to_string(part) + ".xml", SlideLikeXml(random, 1 << 20));
      is_deflated.push_back(true);
    }
  }
  Package package{zip.LocalPart(), {}};
  for (size_t i = 0; i < zip.Entries().size(); ++i) {
    if (is_deflated[i])
      package.deflated.push_back(zip.Entries()[i]);
  }
  return package;
}

BenchArgs ParseBenchArgs(int argc, char** argv) {
  BenchArgs args;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--megabytes")
      args.megabytes = std::stoul(argv[i + 1]);
    if (name == "--rounds")
      args.rounds = std::stoi(argv[i + 1]);
  }
  return args;
}

double BestSeconds(const std::function<void()>& work, int rounds) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace zizo::bench
