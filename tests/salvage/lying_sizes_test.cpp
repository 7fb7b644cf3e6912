// Sizes that lie and media whose length changed, over entries built in code: a part whose
// CRC-32 proves its data whole is kept whole whatever its header's sizes say, and a picture,
// sound or movie damaged in its length, or cut short where its format reads a short file, is
// kept as found and said; bytes that only looked like a part are not.
#include <gtest/gtest.h>

#include "salvage/salvage_fixture.h"
#include "support/files.h"
#include "support/sample_package.h"
#include "support/zip_builder.h"

namespace zizo::testing {
namespace {

struct EntryBytes {
  std::string name;
  std::string written;  // what the writer had: the CRC-32 is of these bytes
  std::string found;    // the data as the file holds it (deflated for a deflated entry)
  uint16_t method = 8;
  uint32_t compressed = 0;  // the header's sizes
  uint32_t uncompressed = 0;
};

std::string Bytes(const EntryBytes& e) {
  LocalHeaderFields header;
  header.method = e.method;
  header.crc = Crc32(e.written);
  header.compressed_size = e.compressed;
  header.uncompressed_size = e.uncompressed;
  header.name = e.name;
  return LocalHeaderBytes(header) + e.found;
}

// A slide of thirty shapes, as the deck builder writes it.
std::string Slide() {
  const ZipBuilder deck = BuildDeckPackage(1, 30);
  for (const auto& e : deck.Entries()) {
    if (e.name == "ppt/slides/slide1.xml")
      return e.data;
  }
  return {};
}

const std::string kSlide = Slide();
const std::string kPicture = Incompressible(6000, 11);

EntryBytes Deflated(const std::string& name, const std::string& data) {
  const std::string deflated = DeflateRaw(data);
  return {name,
          data,
          deflated,
          8,
          static_cast<uint32_t>(deflated.size()),
          static_cast<uint32_t>(data.size())};
}

EntryBytes Stored(const std::string& name, const std::string& data) {
  const auto size = static_cast<uint32_t>(data.size());
  return {name, data, data, 0, size, size};
}

std::string Inserted(std::string data, size_t at, size_t count) {
  return data.insert(at, count, 'z');
}

struct Case {
  const char* what;
  EntryBytes entry;
  bool last;  // the file ends inside the entry's data (no entry after it)
  EntryCheck check;
  Damage damage;
  std::optional<Conflict> conflict;
  std::string kept;  // what the part must hold; empty: nothing is kept
};

std::vector<Case> Cases() {
  EntryBytes slide_smaller = Deflated("ppt/slides/slide1.xml", kSlide);
  slide_smaller.uncompressed = static_cast<uint32_t>(kSlide.size() / 2);
  const std::string png_data = std::string(4000, 'q') + kPicture;
  EntryBytes png_smaller = Deflated("ppt/media/image1.png", png_data);
  png_smaller.uncompressed = 10;
  EntryBytes stored_slide = Stored("ppt/slides/slide1.xml", kSlide);
  stored_slide.compressed = stored_slide.uncompressed = static_cast<uint32_t>(kSlide.size() - 100);
  EntryBytes longer_png = Stored("ppt/media/image1.png", kPicture);
  longer_png.found = Inserted(kPicture, 3000, 50);
  EntryBytes longer_bin = longer_png;
  longer_bin.name = "ppt/embeddings/oleObject1.bin";
  EntryBytes cut_png = Deflated("ppt/media/image1.png", png_data);
  cut_png.found.resize(cut_png.found.size() * 2 / 3);
  return {
      {"deflated slide whose header says half its size", slide_smaller, false, EntryCheck::Good,
       Damage::None,
       Conflict{Field::UncompressedSize, Witness::Header, kSlide.size() / 2, Witness::Data,
                kSlide.size()},
       kSlide},
      {"deflated picture whose header says 10 bytes", png_smaller, false, EntryCheck::Good,
       Damage::None,
       Conflict{Field::UncompressedSize, Witness::Header, 10, Witness::Data, png_data.size()},
       png_data},
      {"stored slide whose sizes both say 100 bytes fewer", stored_slide, false, EntryCheck::Good,
       Damage::None,
       Conflict{Field::CompressedSize, Witness::Header, kSlide.size() - 100, Witness::Data,
                kSlide.size()},
       kSlide},
      {"stored picture 50 bytes longer", longer_png, false, EntryCheck::CrcMismatch,
       Damage::SizesDisagree,
       Conflict{Field::CompressedSize, Witness::Header, kPicture.size(), Witness::Data,
                kPicture.size() + 50},
       longer_png.found},
      {"stored binary part 50 bytes longer", longer_bin, false, EntryCheck::Lost,
       Damage::SizesDisagree,
       Conflict{Field::CompressedSize, Witness::Header, kPicture.size(), Witness::Data,
                kPicture.size() + 50},
       ""},
      {"deflated picture cut short by the end of the file", cut_png, true, EntryCheck::CrcMismatch,
       Damage::CutShort, std::nullopt, "(a start of the picture)"},
  };
}

TEST(LyingSizesTest, CrcDecidesAndDamagedMediaIsKeptAsFound) {
  ZipBuilder before;
  before.Add("[Content_Types].xml", "<Types/>");
  ZipBuilder after;
  after.Add("docProps/app.xml", "<Properties/>");
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    const Salvaged s =
        SalvageBytes(before.LocalPart() + Bytes(c.entry) + (c.last ? "" : after.LocalPart()));
    const PartFinding* part = s.Find(c.entry.name);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->check, c.check);
    EXPECT_EQ(part->damage, c.damage);
    EXPECT_EQ(part->conflict, c.conflict);
    const std::string* kept = s.Kept(c.entry.name);
    if (c.kept.empty()) {
      EXPECT_EQ(kept, nullptr);
    } else if (c.last) {
      ASSERT_NE(kept, nullptr);
      EXPECT_FALSE(kept->empty());
      EXPECT_TRUE(c.entry.written.compare(0, kept->size(), *kept) == 0)
          << "what inflated is the picture's own start";
    } else {
      ASSERT_NE(kept, nullptr);
      EXPECT_TRUE(*kept == c.kept);
    }
    ASSERT_NE(s.Kept("[Content_Types].xml"), nullptr);
    if (!c.last) {
      ASSERT_NE(s.Kept("docProps/app.xml"), nullptr) << "the scan goes on after the entry";
    }
  }
}

}  // namespace
}  // namespace zizo::testing
