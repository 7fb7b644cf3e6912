// The salvage scan over ZIP bytes built in code, each case run with every buffer size, and a
// check against a literal window-by-window reading of the file.
#include "zip/salvage_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <random>

#include "platform/unique_fd.h"
#include "salvage/scan_fixture.h"
#include "support/files.h"
#include "support/zip_builder.h"

namespace zizo::testing {

namespace {

// The same rows whatever the buffer size.
std::vector<ScanRow> ScanAllSizes(const std::string& bytes) {
  std::vector<ScanRow> first = Rows(ScanBytes(bytes, kScanBufferSizes.back()));
  for (size_t size : kScanBufferSizes) {
    EXPECT_EQ(Rows(ScanBytes(bytes, size)), first) << "buffer size " << size;
  }
  return first;
}

uint32_t U32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The scan as a plain reading of the file: one four-byte window per position (every position
// from 0 on), the fixed fields, the descriptor lookup and the skips exactly as documented.
std::vector<ScanRow> LiteralScan(const std::string& f) {
  std::vector<ScanRow> rows;
  const uint64_t length = f.size();
  auto window = [&](uint64_t at) { return at + 4 <= length ? U32(f, at) : 0u; };
  uint64_t pos = 0;
  while (pos < length) {
    if (window(pos) != 0x04034B50) {
      ++pos;
      continue;
    }
    if (length - pos < 30)
      break;
    uint16_t method = static_cast<uint16_t>(U32(f, pos + 8) & 0xFFFF);
    uint32_t csize = U32(f, pos + 18), usize = U32(f, pos + 22);
    uint16_t name_len = static_cast<uint16_t>(U32(f, pos + 26) & 0xFFFF);
    uint16_t extra_len = static_cast<uint16_t>(U32(f, pos + 28) & 0xFFFF);
    uint64_t after_name = pos + 30 + name_len;
    if (csize == 0 && usize == 0 && method == 8) {
      for (uint64_t at = after_name - 3; at + 4 <= length; ++at) {
        if (window(at) == 0x04034B50)
          break;
        if (window(at) == 0x08074B50) {
          if (at + 16 <= length) {
            csize = U32(f, at + 8);
            usize = U32(f, at + 12);
          }
          break;
        }
      }
    }
    std::string name;
    size_t code_points = 0;
    for (uint64_t i = pos + 30; i < std::min<uint64_t>(after_name, length); ++i) {
      unsigned char b = static_cast<unsigned char>(f[i]);
      if (b == 0 || code_points++ == 1023)
        break;
      if (b == '/')
        b = '\\';
      if (b < 0x80) {
        name.push_back(static_cast<char>(b));
      } else {
        name.push_back(static_cast<char>(0xC0 | (b >> 6)));
        name.push_back(static_cast<char>(0x80 | (b & 0x3F)));
      }
    }
    uint64_t data = after_name + extra_len;
    if ((csize || usize) && !name.empty())
      rows.push_back({name, csize, usize, data});
    pos = data + csize - 3;
  }
  return rows;
}

TEST(SalvageScanTest, IntactPackageGivesOneRowPerPartInFileOrder) {
  ZipBuilder zip;
  zip.Add("[Content_Types].xml", std::string(400, 'c'))
      .Add("ppt/slides/", "", Method::Stored)  // a directory entry: both sizes 0
      .Add("ppt/slides/slide1.xml", "<p:sld>slide</p:sld>")
      .Add("ppt/media/image1.png", "\x89PNG stored bytes", Method::Stored);
  std::vector<ScanRow> rows = ScanAllSizes(zip.Finish());
  const auto& w = zip.Entries();
  std::vector<ScanRow> expected = {
      {"[Content_Types].xml", static_cast<uint32_t>(w[0].data_size), 400, w[0].data_offset},
      {"ppt\\slides\\slide1.xml", static_cast<uint32_t>(w[2].data_size), 20, w[2].data_offset},
      {"ppt\\media\\image1.png", 17, 17, w[3].data_offset},
  };
  EXPECT_EQ(rows, expected);
}

TEST(SalvageScanTest, EmptyFileAndFileWithoutSignatureGiveNoRows) {
  EXPECT_TRUE(ScanAllSizes("").empty());
  EXPECT_TRUE(ScanAllSizes(std::string(10000, 'P') + "PK\x05\x06 no header here").empty());
}

TEST(SalvageScanTest, StreamedDeflatedEntryTakesSizesFromDescriptor) {
  ZipBuilder zip;
  zip.Add("a.xml", std::string(300, 'a'), Method::Deflated, Sizes::DescriptorWithSignature)
      .Add("b.xml", "bbbb");
  std::vector<ScanRow> rows = ScanAllSizes(zip.LocalPart());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "a.xml");
  EXPECT_EQ(rows[0].compressed, zip.Entries()[0].data_size);
  EXPECT_EQ(rows[0].uncompressed, 300u);
  EXPECT_EQ(rows[1].name, "b.xml");
}

TEST(SalvageScanTest, StreamedEntriesWithoutUsableDescriptorAreDropped) {
  // Unsigned descriptor: the next header comes before any "PK" 7 8, so the sizes stay 0.
  ZipBuilder unsigned_descriptor;
  unsigned_descriptor.Add("a.xml", "aaaa", Method::Deflated, Sizes::DescriptorWithoutSignature)
      .Add("b.xml", "bbbb");
  EXPECT_EQ(ScanAllSizes(unsigned_descriptor.LocalPart()).size(), 1u);

  // A stored entry with a descriptor is not looked up at all (method 0).
  ZipBuilder stored;
  stored.Add("s.bin", "ssss", Method::Stored, Sizes::DescriptorWithSignature).Add("b.xml", "b");
  std::vector<ScanRow> rows = ScanAllSizes(stored.LocalPart());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "b.xml");

  // A descriptor cut off by the end of the file holds no sizes.
  ZipBuilder cut;
  cut.Add("a.xml", "aaaa", Method::Deflated, Sizes::DescriptorWithSignature);
  std::string bytes = cut.LocalPart();
  EXPECT_TRUE(ScanAllSizes(bytes.substr(0, bytes.size() - 2)).empty());
}

TEST(SalvageScanTest, NamesAreWidenedCutAndUseBackslashes) {
  std::string long_name(2000, 'n');
  ZipBuilder zip;
  zip.Add("ppt/caf\xE9.xml", "x", Method::Stored)
      .Add(long_name, "y", Method::Stored)
      .Add(std::string("nul\0tail", 8), "z", Method::Stored)
      .Add(std::string("\0lead", 5), "w", Method::Stored);  // empty name: not admitted
  std::vector<ScanRow> rows = ScanAllSizes(zip.LocalPart());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "ppt\\caf\xC3\xA9.xml");
  EXPECT_EQ(rows[1].name, std::string(kMaxEntryNameLength, 'n'));
  EXPECT_EQ(rows[1].offset, zip.Entries()[1].data_offset) << "the whole name is skipped";
  EXPECT_EQ(rows[2].name, "nul");
}

TEST(SalvageScanTest, DamagedEndsOfFile) {
  ZipBuilder zip;
  zip.Add("first.xml", std::string(100, 'f'), Method::Stored)
      .Add("second.xml", std::string(100, 's'), Method::Stored);
  const std::string bytes = zip.LocalPart();
  const auto& second = zip.Entries()[1];

  // Data past the end: admitted with the header's sizes, and the scan ends.
  std::vector<ScanRow> cut_data = ScanAllSizes(bytes.substr(0, second.data_offset + 10));
  ASSERT_EQ(cut_data.size(), 2u);
  EXPECT_EQ(cut_data[1].compressed, 100u);

  // A name cut off by the end of the file: the bytes that are there form the name.
  std::vector<ScanRow> cut_name = ScanAllSizes(bytes.substr(0, second.header_offset + 30 + 4));
  ASSERT_EQ(cut_name.size(), 2u);
  EXPECT_EQ(cut_name[1].name, "seco");

  // A signature closer than 30 bytes to the end: dropped.
  EXPECT_EQ(ScanAllSizes(bytes.substr(0, second.header_offset + 29)).size(), 1u);
}

TEST(SalvageScanTest, SkipsAdmittedDataButScansDataOfZeroCompressedSize) {
  std::string inner =
      LocalHeaderBytes(
          {.method = 0, .compressed_size = 3, .uncompressed_size = 3, .name = "inner.xml"}) +
      "abc";
  ZipBuilder zip;
  zip.Add("outer.bin", inner, Method::Stored);  // the inner header is inside skipped data
  EXPECT_EQ(ScanAllSizes(zip.LocalPart()).size(), 1u);

  // Compressed size 0 with a non-zero uncompressed size: admitted, its bytes scanned on.
  std::string bytes =
      LocalHeaderBytes(
          {.method = 8, .compressed_size = 0, .uncompressed_size = 50, .name = "odd.xml"}) +
      inner;
  std::vector<ScanRow> rows = ScanAllSizes(bytes);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].name, "inner.xml");
}

TEST(SalvageScanTest, ExtraFieldIsSkippedAndOddOffsetsAreFound) {
  std::string header = LocalHeaderBytes({.method = 0,
                                         .compressed_size = 4,
                                         .uncompressed_size = 4,
                                         .name = "x.xml",
                                         .extra = std::string(9, 'e')}) +
                       "data";
  for (size_t junk : {0, 1, 2, 3, 5}) {
    std::vector<ScanRow> rows = ScanAllSizes(std::string(junk, '?') + header);
    ASSERT_EQ(rows.size(), 1u) << junk;
    EXPECT_EQ(rows[0].offset, junk + 30 + 5 + 9) << junk;
  }
}

TEST(SalvageScanTest, MarkerSizesAreTakenAsTheyStand) {
  std::string bytes =
      LocalHeaderBytes({.method = 8,
                        .compressed_size = 0xFFFFFFFF,
                        .uncompressed_size = 0xFFFFFFFF,
                        .name = "z.xml"}) +
      "short" +
      LocalHeaderBytes(
          {.method = 0, .compressed_size = 1, .uncompressed_size = 1, .name = "never"}) +
      "n";
  std::vector<ScanRow> rows = ScanAllSizes(bytes);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].compressed, 0xFFFFFFFFu);
}

// ZIP64 sizes are read; ones that, added to where the data starts, wrap around to the header
// itself still move the scan on, to the entry after it.
TEST(SalvageScanTest, Zip64SizesThatWrapAroundStillMoveTheScanOn) {
  // Data at 30 + 5 + 20 = 55: 55 + size - 3 wraps to 0, the header's own offset.
  const uint64_t wrap = ~uint64_t{0} - 51;
  const std::string bytes =
      LocalHeaderBytes({.method = 0,
                        .compressed_size = 0xFFFFFFFF,
                        .uncompressed_size = 0xFFFFFFFF,
                        .name = "w.bin",
                        .extra = Zip64Extra(wrap, wrap)}) +
      "data" +
      LocalHeaderBytes(
          {.method = 0, .compressed_size = 1, .uncompressed_size = 1, .name = "after"}) +
      "a";
  const std::vector<ScanRow> rows = ScanAllSizes(bytes);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].compressed, wrap);
  EXPECT_EQ(rows[1].name, "after");
}

TEST(SalvageScanTest, AgreesWithLiteralReadingOnDamagedPackages) {
  ZipBuilder zip;
  zip.Add("[Content_Types].xml", std::string(500, 't'))
      .Add("ppt/presentation.xml", "<p:presentation/>")
      .Add("a.xml", std::string(700, 'a'), Method::Deflated, Sizes::DescriptorWithSignature)
      .Add("media/i.png", std::string(300, '\x89'), Method::Stored)
      .Add("b.xml", std::string(100, 'b'), Method::Deflated, Sizes::DescriptorWithoutSignature)
      .Add("c.xml", "PK\x03\x04PK\x07\x08 in the data", Method::Stored);
  const std::string intact = zip.Finish();
  std::mt19937 random(1234);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = intact;
    int damage = 1 + static_cast<int>(random() % 8);
    for (int d = 0; d < damage; ++d) {
      size_t at = random() % bytes.size();
      switch (random() % 3) {
        case 0:
          bytes[at] = static_cast<char>(random());
          break;
        case 1:
          bytes.erase(at, 1 + random() % 40);
          break;
        case 2:
          bytes.insert(at, "PK\x03\x04", 4);
          break;
      }
      if (bytes.empty())
        bytes.push_back('P');
    }
    std::vector<ScanRow> expected = LiteralScan(bytes);
    for (size_t size : {size_t{4}, size_t{7}, size_t{31}, size_t{1 << 20}}) {
      ASSERT_EQ(Rows(ScanBytes(bytes, size)), expected) << "round " << round << " size " << size;
    }
  }
}

// A header is found at every offset, also where its "P" ends one block of the search and its
// "K" begins the next, and after runs of "P" that start no header.
TEST(SalvageScanTest, HeaderIsFoundAtEveryOffset) {
  ZipBuilder zip;
  zip.Add("a.xml", "aaaa", Method::Stored);
  const std::string entry = zip.LocalPart();
  for (size_t offset = 0; offset < 200; ++offset) {
    for (char filler : {'P', 'x'}) {
      const std::string bytes = std::string(offset, filler) + entry + std::string(70, 'P');
      ASSERT_EQ(Rows(ScanBytes(bytes, 1 << 20)), LiteralScan(bytes))
          << "offset " << offset << " after '" << filler << "'";
    }
  }
}

TEST(SalvageScanTest, ClearedRunFlagEndsTheScanAtOnce) {
  ZipBuilder zip;
  zip.Add("a.xml", "aaaa");
  TempDir dir;
  WriteFile(dir / "in.zizo", zip.Finish());
  UniqueFd fd(::open((dir / "in.zizo").c_str(), O_RDONLY));
  ScanSource source(fd.Get(), zip.Finish().size());
  RunFlag stopped{0};
  EntryTable table;
  ScanEntries(source, stopped, table);
  EXPECT_EQ(table.Count(), 0);
}

}  // namespace
}  // namespace zizo::testing
