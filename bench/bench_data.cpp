// Generated data for the benchmarks.
#include "bench_data.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "support/sample_package.h"

namespace zizo::bench {

using testing::Method;
using testing::ZipBuilder;

// XML that compresses about as well as real slide parts.
std::string SlideLikeXml(std::mt19937& random, size_t bytes) {
  // Shapes are appended until the text reaches `bytes`, so the result runs past it by up to one
  // shape element plus the closing tag.
  std::string xml =
      "<?xml version=\"1.0\"?><p:sld "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">";
  while (xml.size() < bytes) {
    xml += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(random() % 10000) +
           "\" name=\"Shape " + std::to_string(random() % 500) + "\"/></p:nvSpPr><a:off x=\"" +
           std::to_string(random() % 9144000) + "\" y=\"" + std::to_string(random() % 6858000) +
           "\"/><a:t>word" + std::to_string(random()) + "</a:t></p:sp>";
  }
  return xml + "</p:sld>";
}

// One picture (random bytes) for every two slides (slide-like XML, deflated), in a whole deck that
// deep salvage has nothing to complete in.
Package MakePackage(size_t target) {
  constexpr size_t kPartBytes = 1 << 20;
  std::mt19937 random(7);
  std::mt19937 probe(7);
  // `probe` has the same seed as `random`, so this measures the first slide's exact text; every
  // slide is assumed to compress about as well.
  const size_t compressed_slide = testing::DeflateRaw(SlideLikeXml(probe, kPartBytes)).size();
  // One group is two deflated slides plus one stored 1 MiB picture; the +1 rounds up. For example,
  // with 200 KiB per compressed slide, 256 MiB gives 184 + 1 = 185 groups, so 370 slides.
  const size_t groups = std::max<size_t>(1, target / (2 * compressed_slide + kPartBytes) + 1);
  const ZipBuilder deck = testing::BuildDeckPackage(static_cast<int>(2 * groups), 0);
  ZipBuilder zip;
  Package package;
  int slides = 0;
  for (const auto& part : deck.Entries()) {
    // rfind at position 0 is a prefix test.
    const bool is_slide = part.name.rfind("ppt/slides/slide", 0) == 0;
    zip.Add(part.name, is_slide ? SlideLikeXml(random, kPartBytes) : part.data);
    package.deflated.push_back(zip.Entries().back());
    // A picture follows every second slide and is numbered slides / 2, so image1 comes after slide
    // 2. Pictures are left out of `deflated`.
    if (is_slide && ++slides % 2 == 0) {
      std::string media(kPartBytes, '\0');
      for (char& c : media)
        c = static_cast<char>(random());
      zip.Add("ppt/media/image" + std::to_string(slides / 2) + ".png", media, Method::Stored);
    }
  }
  package.bytes = zip.LocalPart();
  package.entries = zip.Entries();
  return package;
}

BenchArgs ParseBenchArgs(int argc, char** argv) {
  BenchArgs args;
  // Arguments are read as name/value pairs, and a trailing name without a value is ignored. A
  // value that is not a number makes stoul or stoi throw. Only `parts` is clamped, to at least 1.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--megabytes")
      args.megabytes = std::stoul(argv[i + 1]);
    if (name == "--parts")
      args.parts = std::max(1, std::stoi(argv[i + 1]));
    if (name == "--rounds")
      args.rounds = std::stoi(argv[i + 1]);
  }
  return args;
}

double BestSeconds(const std::function<void()>& work, int rounds,
                   const std::function<void()>& before) {
  // When `rounds` is zero or less, this 1e30 is returned.
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    // `before` runs outside the timed span.
    if (before)
      before();
    auto start = std::chrono::steady_clock::now();
    work();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace zizo::bench
