// The central directory as a second witness, over decks built in code: a part whose local
// header is damaged comes back whole, byte for byte, where the directory still describes it,
// and says which witness it was read by; a part the directory places where its data no longer
// is stays lost and said; a part its local header kept whole is never read again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "salvage/salvage_fixture.h"
#include "support/files.h"
#include "support/sample_package.h"
#include "support/zip_builder.h"

namespace zizo::testing {
namespace {

const ZipBuilder::Written& EntryOf(const ZipBuilder& zip, const std::string& name) {
  for (const auto& e : zip.Entries()) {
    if (e.name == name)
      return e;
  }
  throw std::invalid_argument("no entry " + name);
}

void Fill(std::string& bytes, uint64_t from, uint64_t to, char c) {
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(to), c);
}

const char kSlide[] = "ppt/slides/slide2.xml";

struct Case {
  const char* what;
  // Damages the deck's bytes, given where the slide's entry lies; returns the file.
  std::function<std::string(std::string, const ZipBuilder::Written&)> damage;
  EntryCheck check;
  bool by_directory;
};

const Case kCases[] = {
    {"local signature zeroed",
     [](std::string b, const ZipBuilder::Written& e) {
       Fill(b, e.header_offset, e.header_offset + 4, '\0');
       return b;
     },
     EntryCheck::Good, true},
    {"whole local header zeroed",
     [](std::string b, const ZipBuilder::Written& e) {
       Fill(b, e.header_offset, e.data_offset, '\0');
       return b;
     },
     EntryCheck::Good, true},
    {"local sizes and CRC-32 overwritten",
     [](std::string b, const ZipBuilder::Written& e) {
       Fill(b, e.header_offset + 14, e.header_offset + 26, '\xEE');
       return b;
     },
     EntryCheck::Good, true},
    {"local CRC-32 damaged, the two witnesses disagree",
     [](std::string b, const ZipBuilder::Written& e) {
       b[e.header_offset + 15] ^= 0x20;
       return b;
     },
     EntryCheck::Good, true},
    {"bytes before the package and the local signature zeroed",
     [](std::string b, const ZipBuilder::Written& e) {
       Fill(b, e.header_offset, e.header_offset + 4, '\0');
       return std::string(777, 'j') + b;
     },
     EntryCheck::Good, true},
    {"local header and data overwritten",
     [](std::string b, const ZipBuilder::Written& e) {
       Fill(b, e.header_offset, e.data_offset + e.data_size / 2, '\0');
       return b;
     },
     EntryCheck::Lost, true},
};

TEST(DirectoryWitnessTest, DamagedLocalHeaderIsReadByTheDirectorysRecord) {
  const ZipBuilder deck = BuildDeckPackage(3, 8);
  const std::string archive = deck.Finish();
  const ZipBuilder::Written& slide = EntryOf(deck, kSlide);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Salvaged s = SalvageBytes(c.damage(archive, slide));
    for (const auto& e : deck.Entries()) {
      const PartFinding* part = s.Find(e.name);
      ASSERT_NE(part, nullptr) << e.name << " was neither kept nor said to be lost";
      if (e.name != kSlide) {
        EXPECT_EQ(part->check, EntryCheck::Good) << e.name;
        EXPECT_FALSE(part->byDirectory) << e.name << ": its local header was whole";
        continue;
      }
      EXPECT_EQ(part->check, c.check);
      EXPECT_EQ(part->byDirectory, c.by_directory);
      if (c.check == EntryCheck::Good) {
        ASSERT_NE(s.Kept(kSlide), nullptr);
        EXPECT_TRUE(*s.Kept(kSlide) == slide.data);
      } else {
        EXPECT_NE(part->damage, Damage::None);
        EXPECT_EQ(s.Kept(kSlide), nullptr) << "nothing kept from where the data no longer is";
      }
    }
    EXPECT_EQ(s.findings.parts.size(), deck.Entries().size()) << "each part said once";
  }
}

// The table is made from the findings: a part read whole, by either witness, is listed where its
// data lies and with the sizes its data has, never with what a damaged local header said.
TEST(DirectoryWitnessTest, TableListsAWholePartWithTheSizesOfItsData) {
  const ZipBuilder deck = BuildDeckPackage(3, 8);
  const std::string archive = deck.Finish();
  const ZipBuilder::Written& slide = EntryOf(deck, kSlide);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string damaged = c.damage(archive, slide);
    const uint64_t shift = damaged.size() - archive.size();
    const Salvaged s = SalvageBytes(damaged);
    ASSERT_EQ(s.table.Count(), static_cast<int>(s.findings.parts.size()));
    for (int i = 0; i < s.table.Count(); ++i) {
      const SalvagedEntry& row = s.table.EntryAt(i);
      EXPECT_EQ(row.check, s.findings.parts[static_cast<size_t>(i)].check);
      if (row.check != EntryCheck::Good) {
        continue;
      }
      std::string name = s.table.NameAt(i);
      std::replace(name.begin(), name.end(), '\\', '/');
      const ZipBuilder::Written& e = EntryOf(deck, name);
      EXPECT_EQ(row.dataOffset, e.data_offset + shift) << e.name;
      EXPECT_EQ(row.compressedSize, e.data_size) << e.name;
      EXPECT_EQ(row.uncompressedSize, e.data.size()) << e.name;
    }
  }
}

TEST(DirectoryWitnessTest, UndamagedDeckIsReadByItsLocalHeadersAlone) {
  const ZipBuilder deck = BuildDeckPackage(2, 4);
  const Salvaged s = SalvageBytes(deck.Finish());
  ASSERT_EQ(s.findings.parts.size(), deck.Entries().size());
  for (const PartFinding& part : s.findings.parts) {
    EXPECT_EQ(part.check, EntryCheck::Good) << part.name;
    EXPECT_FALSE(part.byDirectory) << part.name;
  }
  EXPECT_EQ(s.replaced, 0);
}

// One story per part: a finding, one row of the table with the same check, and the part kept
// exactly when the finding says so.
void ExpectOneStoryPerPart(const Salvaged& s) {
  std::map<std::string, int> findings;
  for (const PartFinding& part : s.findings.parts) {
    ++findings[part.name];
    EXPECT_EQ(s.Kept(part.name) != nullptr, IsKept(part.check))
        << part.name << " check " << static_cast<int>(part.check);
    int rows = 0;
    for (int i = 0; i < s.table.Count(); ++i) {
      if (s.table.NameAt(i) == part.name) {
        ++rows;
        EXPECT_EQ(s.table.EntryAt(i).check, part.check)
            << part.name << ": the table says otherwise";
      }
    }
    EXPECT_EQ(rows, 1) << part.name;
  }
  for (const auto& [name, count] : findings)
    EXPECT_EQ(count, 1) << name << " has more than one finding";
}

// A deck whose first local header is damaged and whose end record is gone, followed by a second
// package: the second package's content types are taken back out of the deck when its later
// parts show it is another package, and the deck's own, read by the directory, is kept.
TEST(DirectoryWitnessTest, PartTakenBackFromAnotherPackageIsReadByTheDirectoryAndKept) {
  const ZipBuilder deck = BuildDeckPackage(2, 2);
  std::string archive = deck.Finish();
  archive.resize(archive.size() - 22);  // the end record
  const ZipBuilder::Written& types = EntryOf(deck, "[Content_Types].xml");
  Fill(archive, types.header_offset, types.header_offset + 4, '\0');
  const Salvaged s = SalvageBytes(archive + deck.LocalPart());

  ASSERT_TRUE(s.findings.otherPackageAt.has_value());
  EXPECT_EQ(*s.findings.otherPackageAt, archive.size());
  const PartFinding* part = s.Find("[Content_Types].xml");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->check, EntryCheck::Good);
  EXPECT_TRUE(part->byDirectory);
  ASSERT_NE(s.Kept("[Content_Types].xml"), nullptr);
  EXPECT_TRUE(*s.Kept("[Content_Types].xml") == types.data);
  ExpectOneStoryPerPart(s);
}

// The fuzzer's finding of the same kind: two overlapped packages with damaged directory records.
TEST(DirectoryWitnessTest, OverlappedPackagesGiveOneStoryPerPart) {
  const std::string input = std::string(ZIZO_FUZZ_FINDINGS_DIR) + "/salvage-11c7d193.zizo";
  if (!std::filesystem::exists(input))
    GTEST_SKIP() << "no fuzz finding at " << input << ": regression test skipped";
  const Salvaged s = SalvageBytes(ReadFile(input));
  ASSERT_NE(s.Find("[Content_Types].xml"), nullptr);
  ExpectOneStoryPerPart(s);
}

}  // namespace
}  // namespace zizo::testing
