// Deep salvage over packages built in code: streamed entries measured from their data (with
// and without descriptor signatures), an embedded package that must stay opaque, and
// descriptors of every shape.
#include <gtest/gtest.h>

#include <algorithm>

#include "salvage/salvage_pass.h"
#include "salvage/scan_fixture.h"
#include "support/zip_builder.h"

namespace zizo::testing {
namespace {
// The rows a deep scan must find: every written entry with its real sizes.
std::vector<ScanRow> Expected(const ZipBuilder& zip) {
  std::vector<ScanRow> rows;
  for (const auto& e : zip.Entries()) {
    std::string name = e.name;
    std::replace(name.begin(), name.end(), '/', '\\');
    rows.push_back({name, static_cast<uint32_t>(e.data_size), static_cast<uint32_t>(e.data.size()),
                    e.data_offset});
  }
  return rows;
}

std::vector<ScanRow> DeepScanAllSizes(const std::string& bytes) {
  std::vector<ScanRow> first = Rows(ScanBytes(bytes, kScanBufferSizes.back(), true));
  for (size_t size : kScanBufferSizes) {
    EXPECT_EQ(Rows(ScanBytes(bytes, size, true)), first) << "buffer size " << size;
  }
  return first;
}

class StreamedPackageTest : public ::testing::TestWithParam<Sizes> {};

// A package written in streaming form: stored pictures and deflated XML, each with zero sizes
// in its header and a descriptor after its data.
TEST_P(StreamedPackageTest, EveryEntryIsMeasuredFromItsData) {
  ZipBuilder zip;
  zip.Add("[Content_Types].xml", "<Types>" + std::string(300, 't') + "</Types>", Method::Deflated,
          GetParam())
      .Add("ppt/media/image1.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(5000, 'p'),
           Method::Stored, GetParam())
      .Add("ppt/slides/slide1.xml", std::string(4000, 's'), Method::Deflated, GetParam())
      .Add("docProps/thumbnail.jpeg", std::string(70000, 'j'), Method::Stored, GetParam())
      .Add("ppt/empty.xml", "", Method::Stored, GetParam());
  const std::string bytes = zip.LocalPart();

  std::vector<ScanRow> expected = Expected(zip);
  expected.pop_back();  // an empty part has nothing to salvage
  EXPECT_EQ(DeepScanAllSizes(bytes), expected);

  // The literal scan loses every stored entry, and deflated ones too without signatures; the
  // deflated ones a signed descriptor measures it reads by the descriptor's sizes, 32-bit or
  // 64-bit.
  std::vector<ScanRow> deflated;
  if (GetParam() == Sizes::DescriptorWithSignature ||
      GetParam() == Sizes::Zip64DescriptorWithSignature) {
    for (const ScanRow& row : expected) {
      if (row.name.find("xml") != std::string::npos) {
        deflated.push_back(row);
      }
    }
  }
  EXPECT_EQ(Rows(ScanBytes(bytes, 4096)), deflated);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, StreamedPackageTest,
                         ::testing::Values(Sizes::DescriptorWithSignature,
                                           Sizes::DescriptorWithoutSignature,
                                           Sizes::Zip64DescriptorWithSignature,
                                           Sizes::Zip64DescriptorWithoutSignature),
                         [](const ::testing::TestParamInfo<Sizes>& info) {
                           switch (info.param) {
                             case Sizes::DescriptorWithSignature:
                               return "Signed";
                             case Sizes::DescriptorWithoutSignature:
                               return "Bare";
                             case Sizes::Zip64DescriptorWithSignature:
                               return "SignedZip64";
                             default:
                               return "BareZip64";
                           }
                         });

TEST(DeepSalvageTest, EmbeddedStreamedPackageStaysOpaque) {
  ZipBuilder inner;
  inner
      .Add("[Content_Types].xml", "<Types inner/>", Method::Deflated,
           Sizes::DescriptorWithSignature)
      .Add("_rels/.rels", "<Relationships inner/>", Method::Deflated,
           Sizes::DescriptorWithSignature)
      .Add("xl/workbook.xml", "<workbook/>", Method::Stored, Sizes::DescriptorWithSignature);
  ZipBuilder outer;
  outer
      .Add("_rels/.rels", "<Relationships outer/>", Method::Deflated,
           Sizes::DescriptorWithSignature)
      .Add("ppt/embeddings/Sheet1.xlsx", inner.Finish(), Method::Stored,
           Sizes::DescriptorWithSignature)
      .Add("ppt/slides/slide1.xml", std::string(900, 's'), Method::Deflated,
           Sizes::DescriptorWithSignature);

  EXPECT_EQ(DeepScanAllSizes(outer.LocalPart()), Expected(outer));

  // The literal scan takes the embedded package's own relationships for the presentation's.
  int package_rels = 0;
  EntryTable literal = ScanBytes(outer.LocalPart(), 4096);
  for (int i = 0; i < literal.Count(); ++i) {
    package_rels += literal.NameAt(i) == "_rels\\.rels" ? 1 : 0;
  }
  EXPECT_EQ(package_rels, 2);
}

TEST(DeepSalvageTest, DescriptorWhoseSizesDisagreeIsNotTaken) {
  // A deflated entry followed by twelve bytes that only look like a bare descriptor: the entry
  // ends with its stream and the bytes after it are scanned as usual.
  ZipBuilder zip;
  zip.Add("a.xml", std::string(500, 'a'), Method::Deflated, Sizes::DescriptorWithoutSignature);
  std::string bytes = zip.LocalPart();
  bytes[bytes.size() - 1] ^= 0x01;  // uncompressed size of the descriptor off by 2^24
  ZipBuilder next;
  next.Add("b.xml", std::string(300, 'b'));
  const uint64_t next_start = bytes.size();
  bytes += next.LocalPart();
  std::vector<ScanRow> rows = DeepScanAllSizes(bytes);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].uncompressed, 500u);
  EXPECT_EQ(rows[1].name, "b.xml");
  EXPECT_EQ(rows[1].offset, next_start + 30 + 5);
}

TEST(DeepSalvageTest, DescriptorWithSixtyFourBitSizesIsTakenAlong) {
  // As large-archive writers put it after a streamed entry: signature, CRC-32, and both sizes
  // in eight bytes each. The CRC-32 is kept and the scan goes on after the descriptor.
  const std::string data(700, 'q');
  const std::string deflated = DeflateRaw(data);
  LocalHeaderFields header;
  header.flags = 0x0008;
  header.name = "q.xml";
  auto le = [](uint64_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
      out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  std::string bytes = LocalHeaderBytes(header) + deflated + le(0x08074B50, 4) + le(Crc32(data), 4) +
                      le(deflated.size(), 8) + le(data.size(), 8);
  ZipBuilder next;
  next.Add("r.xml", "rr", Method::Stored);
  bytes += next.LocalPart();
  EntryTable table = ScanBytes(bytes, 4096, true);
  ASSERT_EQ(table.Count(), 2);
  EXPECT_TRUE(table.EntryAt(0).crcKnown);
  EXPECT_EQ(table.EntryAt(0).crc32, Crc32(data));
  EXPECT_EQ(table.EntryAt(0).uncompressedSize, data.size());
  EXPECT_EQ(table.NameAt(1), "r.xml");
}

TEST(DeepSalvageTest, StoredEntryWithoutDescriptorIsLostWithAWordAndTheRestFound) {
  // Cut before its descriptor: nothing can tell where it ends, so it is lost (and listed as
  // lost), and the entries after it are still found.
  ZipBuilder zip;
  zip.Add("ppt/media/image1.png", std::string(3000, 'p'), Method::Stored,
          Sizes::DescriptorWithSignature);
  std::string bytes = zip.LocalPart().substr(0, zip.LocalPart().size() - 16);
  ZipBuilder next;
  next.Add("ppt/slides/slide1.xml", std::string(300, 's'));
  bytes += next.LocalPart();
  std::vector<ScanRow> rows = DeepScanAllSizes(bytes);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (ScanRow{"ppt\\media\\image1.png", 0, 0, zip.Entries()[0].data_offset}));
  EXPECT_EQ(rows[1].name, "ppt\\slides\\slide1.xml");
  EntryTable table = ScanBytes(bytes, 4096, true);
  EXPECT_EQ(table.EntryAt(0).check, EntryCheck::Lost);
}

// --- ZIP64 sizes ---------------------------------------------------------------------------

TEST(DeepScanTest, Zip64ExtraFieldGivesTheSizes) {
  const std::string data(5000, 'z');
  const std::string deflated = DeflateRaw(data);
  LocalHeaderFields header;
  header.version = 45;
  header.crc = Crc32(data);
  header.compressed_size = header.uncompressed_size = 0xFFFFFFFF;
  header.name = "ppt/slides/slide1.xml";
  header.extra = Zip64Extra(data.size(), deflated.size());
  ZipBuilder next;
  next.Add("ppt/slides/slide2.xml", std::string(700, 'n'));
  const std::string bytes = LocalHeaderBytes(header) + deflated + next.LocalPart();

  for (size_t size : kScanBufferSizes) {
    EntryTable table = ScanBytes(bytes, size, true);
    ASSERT_EQ(table.Count(), 2) << size;
    EXPECT_EQ(table.EntryAt(0).compressedSize, deflated.size());
    EXPECT_EQ(table.EntryAt(0).uncompressedSize, data.size());
    EXPECT_EQ(table.EntryAt(0).check, EntryCheck::Good);
    EXPECT_EQ(table.NameAt(1), "ppt\\slides\\slide2.xml");
  }
}

// --- Stored entries in streaming form, measured in a bounded number of passes --------------

TEST(DeepScanTest, StoredStreamedEntriesAfterOneWithoutDescriptorAreStillMeasured) {
  // The first has lost its descriptor: the search for it runs to the end of the file, after
  // which every later entry is resolved from one pass.
  ZipBuilder broken;
  broken.Add("ppt/media/image1.png", std::string(4000, 'a'), Method::Stored,
             Sizes::DescriptorWithSignature);
  std::string bytes = broken.LocalPart().substr(0, broken.LocalPart().size() - 16);
  ZipBuilder rest;
  rest.Add("ppt/media/image2.png", std::string(3000, 'b'), Method::Stored,
           Sizes::DescriptorWithSignature)
      .Add("ppt/media/image3.png", std::string(2000, 'c'), Method::Stored,
           Sizes::DescriptorWithoutSignature)
      .Add("ppt/slides/slide1.xml", std::string(900, 's'), Method::Deflated,
           Sizes::DescriptorWithoutSignature)
      .Add("ppt/media/image4.png", std::string(1000, 'd'), Method::Stored,
           Sizes::DescriptorWithSignature);
  const uint64_t offset = bytes.size();
  bytes += rest.LocalPart();
  for (size_t size : kScanBufferSizes) {
    std::vector<ScanRow> rows = Rows(ScanBytes(bytes, size, true));
    std::vector<ScanRow> expected = {
        {"ppt\\media\\image1.png", 0, 0, broken.Entries()[0].data_offset}};  // listed as lost
    for (const auto& e : rest.Entries()) {
      std::string name = e.name;
      std::replace(name.begin(), name.end(), '/', '\\');
      expected.push_back({name, e.data_size, e.data.size(), offset + e.data_offset});
    }
    EXPECT_EQ(rows, expected) << "buffer size " << size;
  }
}

}  // namespace
}  // namespace zizo::testing
