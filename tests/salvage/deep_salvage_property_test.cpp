// A property of deep salvage over the real decks of the corpus: one bit flipped in a deflated
// entry, in three layouts (CRC-32 and sizes in the headers as the deck was written; streamed
// with signed descriptors; streamed with bare ones), never makes a part called whole or set
// right that differs from the original, and never loses or damages a part without saying so.
// The entries and positions are sampled, the same every run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>

#include "salvage/salvage_fixture.h"
#include "support/corpus.h"
#include "support/damage.h"
#include "support/files.h"
#include "support/zip_reader.h"
#include "xml/xml_document.h"
#include "xml/xml_recovery.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// Positions in each deflated entry whose bit is flipped, one per run. The sanitizer run
// (ZIZO_SPARSE_PROPERTIES set), which looks for faults of memory rather than of logic, flips one
// in every fourth entry.
int FlipsPerEntry() {
  return std::getenv("ZIZO_SPARSE_PROPERTIES") != nullptr ? 1 : 2;
}
size_t EntryStride() {
  return std::getenv("ZIZO_SPARSE_PROPERTIES") != nullptr ? 4 : 1;
}

// Where the deflated data of an entry lies in a layout.
struct Extent {
  std::string name;
  uint64_t data_offset;
  uint64_t data_end;
};

struct Layout {
  const char* name;
  std::string bytes;
  std::vector<Extent> deflated;
};

std::vector<Layout> LayoutsOf(const std::string& archive) {
  std::vector<Layout> layouts;
  Layout headers{"headers", archive.substr(0, CentralDirectoryOffset(archive)), {}};
  for (const EntryExtent& e : LocalEntryExtents(archive)) {
    if (e.method == 8)
      headers.deflated.push_back({e.name, e.data_offset, e.data_end});
  }
  layouts.push_back(std::move(headers));
  for (const auto& [name, sizes] : {std::pair{"signed", Sizes::DescriptorWithSignature},
                                    std::pair{"bare", Sizes::DescriptorWithoutSignature}}) {
    const ZipBuilder zip = StreamedPackage(archive, sizes);
    Layout streamed{name, zip.LocalPart(), {}};
    for (const auto& e : zip.Entries()) {
      if (e.method == Method::Deflated)
        streamed.deflated.push_back({e.name, e.data_offset, e.data_offset + e.data_size});
    }
    layouts.push_back(std::move(streamed));
  }
  return layouts;
}

struct Tally {
  int runs = 0, whole = 0, corrected = 0, said = 0;
};

// Checks the property for one damaged file; `flipped` is the part whose bit was flipped.
void ExpectTruthful(const Salvaged& s, const std::map<std::string, ZipPart>& original,
                    const std::string& flipped, Tally& tally) {
  for (const auto& [name, part] : original) {
    const PartFinding* finding = s.Find(name);
    ASSERT_NE(finding, nullptr) << name << " was neither kept nor said to be lost";
    switch (finding->check) {
      case EntryCheck::Good:
      case EntryCheck::Corrected:
        ASSERT_NE(s.Kept(name), nullptr) << name;
        EXPECT_TRUE(*s.Kept(name) == part.data) << name << " called whole but differs";
        if (name == flipped) {
          ++(finding->check == EntryCheck::Good ? tally.whole : tally.corrected);
        }
        break;
      case EntryCheck::NotChecked:
        EXPECT_EQ(finding->damage, Damage::NoCrc) << name << " kept unchecked without a word";
        ++tally.said;
        break;
      case EntryCheck::CrcMismatch:
      case EntryCheck::Partial:
      case EntryCheck::Lost:
        EXPECT_NE(finding->damage, Damage::None) << name << " damaged without evidence";
        EXPECT_EQ(name, flipped) << "only the flipped part is damaged";
        ++tally.said;
        if (finding->check != EntryCheck::Lost && IsXmlPartName(name)) {
          EXPECT_TRUE(ReadXmlText(*s.Kept(name))) << name << " kept damaged but does not parse";
        }
        break;
    }
  }
  EXPECT_EQ(s.findings.parts.size(), original.size()) << "no part that the deck did not have";
}

TEST(DeepSalvagePropertyTest, OneFlippedBitIsSetRightOrSaidNeverKeptSilently) {
  const std::vector<fs::path> corpus = CorpusFiles(ZIZO_CORPUS_DIR);
  if (corpus.empty()) {
    GTEST_SKIP() << "no corpus at " << ZIZO_CORPUS_DIR << ": deep-salvage property test skipped";
  }
  std::mt19937 random(20261213);
  std::map<std::string, Tally> tallies;
  for (const fs::path& file : corpus) {
    const std::string archive = ReadFile(file);
    const auto original = ReadZipParts(archive);
    for (Layout& layout : LayoutsOf(archive)) {
      std::vector<Extent>& deflated = layout.deflated;
      std::erase_if(deflated, [](const Extent& e) { return e.data_end < e.data_offset + 8; });
      for (size_t i = 0; i < deflated.size(); i += EntryStride()) {
        const Extent& e = deflated[i];
        for (int flip = 0; flip < FlipsPerEntry(); ++flip) {
          const uint64_t byte = e.data_offset + std::uniform_int_distribution<uint64_t>(
                                                    0, e.data_end - e.data_offset - 1)(random);
          const int bit = std::uniform_int_distribution<int>(0, 7)(random);
          SCOPED_TRACE(file.filename().string() + " " + layout.name + " " + e.name + " byte " +
                       std::to_string(byte) + " bit " + std::to_string(bit));
          std::string damaged = layout.bytes;
          damaged[byte] = static_cast<char>(damaged[byte] ^ (1 << bit));
          Tally& tally = tallies[layout.name];
          ++tally.runs;
          ExpectTruthful(SalvageBytes(damaged), original, e.name, tally);
        }
      }
    }
  }
  for (const auto& [name, t] : tallies) {
    std::cout << "[ property ] " << name << ": " << t.runs << " flipped bits, " << t.whole
              << " left the part whole, " << t.corrected << " set right, " << t.said
              << " said as damaged or unchecked\n";
  }
}

}  // namespace
}  // namespace zizo::testing
