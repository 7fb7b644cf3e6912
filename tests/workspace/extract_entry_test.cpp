// Entry extraction: copy or inflate by the sizes alone, whole files only, no scratch file left.
#include "workspace/extract_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "support/files.h"
#include "support/zip_builder.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// Members are built top down, so tmp_ exists before scoped_ takes its path, and work_ exists
// before source_ and output_ are formed from it.
class ExtractEntryTest : public ::testing::Test {
 protected:
  // Writes `data` at offset 10 of the source file, after junk, and returns the entry.
  SalvagedEntry Source(const std::string& data, uint32_t compressed, uint32_t uncompressed) {
    WriteFile(source_, "0123456789" + data);
    // Offset 10 points just past the ten digits of junk, so the entry's bytes begin exactly at
    // `data`.
    return SalvagedEntry{compressed, uncompressed, "x", 10};
  }
  bool Extract(const SalvagedEntry& entry) { return ExtractEntry(entry, source_, output_); }
  bool OutputExists() const { return fs::exists(output_); }
  std::string Output() const { return ReadFile(output_); }
  // Scratch files are looked for in tmp_, which scoped_ sets as the temporary folder; part files
  // are looked for beside the output, in work_.
  int ScratchFilesLeft() const { return CountFilesWithPrefix(tmp_.path(), "OPC"); }
  int PartFilesLeft() const { return CountFilesWithPrefix(work_.path(), ".zizo-part"); }

  TempDir tmp_;
  ScopedTmpDir scoped_{tmp_.path()};
  TempDir work_;
  std::string source_ = work_ / "in.zizo";
  std::string output_ = work_ / "part.xml";
};

TEST_F(ExtractEntryTest, StoredPartIsCopiedByteForByte) {
  std::string data = "stored \x00\x01\xFF bytes";
  EXPECT_TRUE(Extract(Source(data, data.size(), data.size())));
  EXPECT_EQ(Output(), data);
  EXPECT_EQ(ScratchFilesLeft(), 0) << "a copy needs no scratch file";
}

// The 100000 equal bytes deflate to far fewer, so the sizes differ and the bytes are inflated; the
// junk after the stream must not reach the output.
TEST_F(ExtractEntryTest, DeflatedPartIsInflatedToItsExactSize) {
  std::string data(100000, 'q');
  std::string compressed = DeflateRaw(data);
  EXPECT_TRUE(Extract(Source(compressed + "trailing junk", compressed.size(), data.size())));
  EXPECT_EQ(Output(), data);
  EXPECT_EQ(ScratchFilesLeft(), 0);
}

// Seeded noise cannot be compressed, so the deflated stream is longer than the data; inflation is
// still chosen because the two sizes differ.
TEST_F(ExtractEntryTest, CompressedLongerThanUncompressedStillInflates) {
  std::mt19937 random(7);
  std::string data(2000, ' ');
  for (char& c : data)
    c = static_cast<char>(random());
  std::string compressed = DeflateRaw(data);
  ASSERT_GT(compressed.size(), data.size());
  EXPECT_TRUE(Extract(Source(compressed, compressed.size(), data.size())));
  EXPECT_EQ(Output(), data);
}

// With equal sizes and the method left as built, the bytes are copied even though they form a
// valid deflate stream.
TEST_F(ExtractEntryTest, StoredEntryWithEqualSizesIsCopiedUnchanged) {
  std::string compressed = DeflateRaw("abcabcabcabcabcabcabc");
  EXPECT_TRUE(Extract(Source(compressed, compressed.size(), compressed.size())));
  EXPECT_EQ(Output(), compressed) << "method 0: copied unchanged, not inflated";
}

TEST_F(ExtractEntryTest, DeflatedEntryWithEqualSizesIsInflatedFirst) {
  // Data whose deflate stream happens to be exactly as long as the data itself.
  std::mt19937 random(3);
  std::string noise(300, ' ');
  for (char& c : noise)
    c = static_cast<char>(random());
  std::string data, compressed;
  // The run of 'a' compresses while the noise expands, so the deflated length crosses the data
  // length as the run grows; up to 400 runs are tried, and the ASSERT stops the test if none
  // match.
  for (size_t run = 0; run < 400 && (compressed.empty() || compressed.size() != data.size());
       ++run) {
    data = std::string(run, 'a') + noise;
    compressed = DeflateRaw(data);
  }
  ASSERT_EQ(compressed.size(), data.size());
  SalvagedEntry entry = Source(compressed, compressed.size(), data.size());
  // Method 8 makes extraction try to inflate even though the two sizes are equal.
  entry.method = 8;
  EXPECT_TRUE(Extract(entry));
  EXPECT_EQ(Output(), data) << "a real deflate stream is inflated, not saved as the part";

  // Equal sizes whose data inflates to nothing of that size are kept as they lie.
  SalvagedEntry raw = Source(noise, noise.size(), noise.size());
  // Noise is no deflate stream that yields 300 bytes, so with method 8 the bytes fall back to a
  // plain copy.
  raw.method = 8;
  EXPECT_TRUE(Extract(raw));
  EXPECT_EQ(Output(), noise);
  EXPECT_EQ(ScratchFilesLeft(), 0);
}

// Each case must fail and leave no output, scratch file or part file behind.
TEST_F(ExtractEntryTest, EntriesThatLeaveNoFile) {
  std::string data(5000, 'z');
  std::string compressed = DeflateRaw(data);
  std::string corrupt = compressed;
  // Bytes from a third to a half of the stream are overwritten with 0xAB, so the stream breaks
  // mid-way.
  for (size_t i = corrupt.size() / 3; i < corrupt.size() / 2; ++i)
    corrupt[i] = '\xAB';
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t compressed;
    uint32_t uncompressed;
  } cases[] = {
      {"corrupt in the middle", corrupt, static_cast<uint32_t>(corrupt.size()), 5000},
      {"no compressed bytes", compressed, 0, 5000},
      {"stream shorter than declared", compressed, static_cast<uint32_t>(compressed.size()), 6000},
      {"deflated data past the end", compressed.substr(0, 20),
       static_cast<uint32_t>(compressed.size()), 5000},
      {"stored data past the end", "short", 100, 100},
      {"both sizes zero", compressed, 0, 0},
      {"marker sizes", compressed, 0xFFFFFFFF, 0xFFFFFFFE},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Extract(Source(c.bytes, c.compressed, c.uncompressed))) << c.what;
    EXPECT_FALSE(OutputExists()) << c.what;
    EXPECT_EQ(ScratchFilesLeft(), 0) << c.what;
    EXPECT_EQ(PartFilesLeft(), 0) << c.what;
  }
}

// Unlike the case where both sizes are zero, an uncompressed size of 0 with 8 compressed bytes
// succeeds and creates an empty file.
TEST_F(ExtractEntryTest, ZeroUncompressedSizeGivesEmptyFile) {
  EXPECT_TRUE(Extract(Source("anything", 8, 0)));
  ASSERT_TRUE(OutputExists());
  EXPECT_EQ(Output(), "");
}

TEST_F(ExtractEntryTest, SecondEntryOfTheSameNameOverwritesAndFailureKeepsTheFirst) {
  EXPECT_TRUE(Extract(Source("first", 5, 5)));
  EXPECT_TRUE(Extract(Source("second!", 7, 7)));
  EXPECT_EQ(Output(), "second!");
  // "broken" holds 6 bytes where 60 are declared, so extraction fails, and the earlier complete
  // output must stay untouched.
  EXPECT_FALSE(Extract(Source("broken", 60, 60)));
  EXPECT_EQ(Output(), "second!") << "a failed entry never destroys a complete file";
}

// Offset 0; the cases are a missing source, a missing output folder, and an output path that is a
// directory, and none may leave a part file.
TEST_F(ExtractEntryTest, UnreadableSourceOrUnwritableOutputLeavesNothing) {
  SalvagedEntry entry{4, 4, "x", 0};
  EXPECT_FALSE(ExtractEntry(entry, work_ / "missing.zizo", output_));
  WriteFile(source_, "data");
  EXPECT_FALSE(ExtractEntry(entry, source_, work_ / "no/such/folder/x.xml"));
  fs::create_directory(work_ / "dir.xml");
  EXPECT_FALSE(ExtractEntry(entry, source_, work_ / "dir.xml"));
  EXPECT_EQ(PartFilesLeft(), 0);
}

}  // namespace
}  // namespace zizo::testing
