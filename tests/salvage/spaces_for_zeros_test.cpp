// A file re-saved as text, with every zero byte turned into a space: the zeros go back where the
// records call for them and where each part's CRC-32 proves them; what comes back whole equals
// the original, and every other part is said.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "salvage/salvage_fixture.h"
#include "support/corpus.h"
#include "support/damage.h"
#include "support/files.h"
#include "support/zip_builder.h"
#include "support/zip_reader.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// A slide whose deflated form holds between one and eight zero bytes, so that each choice of
// its spaces can be tried.
std::string SlideWithFewZerosDeflated() {
  for (uint32_t seed = 1;; ++seed) {
    const std::string slide = "<p:sld>" + WordySlide(600 + seed) + "</p:sld>";
    const std::string deflated = DeflateRaw(slide);
    const auto zeros = std::count(deflated.begin(), deflated.end(), '\0');
    const auto spaces = std::count(deflated.begin(), deflated.end(), ' ');
    if (zeros >= 1 && zeros + spaces <= 8) {
      return slide;
    }
  }
}

TEST(SpacesForZerosTest, PackageBuiltInCodeComesBackWhole) {
  ZipBuilder zip;
  zip.Add("[Content_Types].xml", "<Types> <Default Extension=\"xml\"/> </Types>", Method::Stored)
      .Add("ppt/slides/slide1.xml", SlideWithFewZerosDeflated())
      .Add("ppt/media/image1.bin", std::string("ab\0cd\0ef", 8), Method::Stored)
      .Add("ppt/slides/slide2.xml", "<p:sld> <p:cSld/> </p:sld>", Method::Stored,
           Sizes::DescriptorWithSignature);
  const std::string archive = zip.Finish();
  const std::string damaged = WithZerosAsSpaces(archive);
  ASSERT_EQ(damaged.find('\0'), std::string::npos);
  const Salvaged s = SalvageBytes(damaged + std::string(1024, ' '));
  EXPECT_EQ(s.findings.spacesForZeros, SpacesForZeros::PutBack);
  ExpectEveryPartWhole(archive, s, "built");
}

TEST(SpacesForZerosTest, APackageWithItsZerosIsLeftAsItIs) {
  ZipBuilder zip;
  zip.Add("[Content_Types].xml", std::string(2000, ' '), Method::Stored);
  const std::string archive = zip.Finish();
  const Salvaged s = SalvageBytes(archive);
  EXPECT_EQ(s.findings.spacesForZeros, SpacesForZeros::None);
  ExpectEveryPartWhole(archive, s, "intact");
}

TEST(SpacesForZerosTest, CorpusDecksGetBackWhatTheirCrcProvesAndSayTheRest) {
  std::vector<fs::path> decks;
  for (const char* folder : {ZIZO_CORPUS_DIR, ZIZO_OFFICE_CORPUS_DIR}) {
    const std::vector<fs::path> corpus = CorpusFiles(folder);
    for (size_t i = 0; i < corpus.size(); i += 3) {
      decks.push_back(corpus[i]);
    }
  }
  if (decks.empty()) {
    GTEST_SKIP() << "no corpus at " << ZIZO_CORPUS_DIR << ": zero-byte test skipped";
  }
  int whole = 0, parts = 0;
  for (const fs::path& deck : decks) {
    const std::string archive = ReadFile(deck);
    const Salvaged s = SalvageBytes(WithZerosAsSpaces(archive));
    EXPECT_EQ(s.findings.spacesForZeros, SpacesForZeros::PutBack) << deck;
    for (const auto& [name, part] : ReadZipParts(archive)) {
      ++parts;
      const PartFinding* finding = s.Find(name);
      // Every part is found: one not set right is said with its damage, never passed over.
      ASSERT_NE(finding, nullptr) << deck << ": " << name;
      if (finding->check == EntryCheck::Good || finding->check == EntryCheck::Corrected) {
        ++whole;
        ASSERT_NE(s.Kept(name), nullptr) << deck << ": " << name;
        EXPECT_TRUE(*s.Kept(name) == part.data) << deck << ": " << name << " called whole";
      } else {
        EXPECT_NE(finding->damage, Damage::None) << deck << ": " << name;
      }
    }
  }
  // Small parts (relationships, most lists) have no zero byte in their compressed data.
  EXPECT_GT(whole, parts / 3) << whole << " of " << parts;
  std::cout << "[ spaces  ] " << whole << " of " << parts << " parts of " << decks.size()
            << " decks set right\n";
}

}  // namespace
}  // namespace zizo::testing
