// What deep salvage says of where a whole part's bytes lie in the file, which a save copies:
// exactly the entry's data for a part its CRC-32 proves whole, nothing for a part set right,
// kept in part or as found, or read from a file undone in memory. And the quick inflation of a
// whole stream in one piece, which gives what the streaming one does or nothing.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <random>

#include "platform/unique_fd.h"
#include "salvage/salvage_fixture.h"
#include "support/files.h"
#include "support/zip_builder.h"
#include "zip/entry_data.h"
#include "zip/scan_source.h"

namespace zizo::testing {
namespace {

std::string Text(size_t size) {
  std::mt19937 random(5);
  std::string text = "<sld>";
  while (text.size() < size) {
    text += "<t>word" + std::to_string(random() % 1000) + "</t>";
  }
  return text + "</sld>";
}

TEST(SourceStreamTest, WholePartsGiveTheirDataAndDamagedOnesNothing) {
  const std::string slide = Text(20000);
  ZipBuilder zip;
  zip.Add("ppt/slides/slide1.xml", slide)
      .Add("ppt/media/image1.png", Text(3000), Method::Stored)
      .Add("ppt/slides/slide2.xml", slide, Method::Deflated, Sizes::DescriptorWithSignature)
      .Add("ppt/slides/slide3.xml", slide)
      .Add("ppt/slides/slide4.xml", slide);
  std::string bytes = zip.LocalPart();
  const auto& entries = zip.Entries();
  // One flipped bit in slide 3, set right; a span of zeros in slide 4, kept in part.
  bytes[entries[3].data_offset + entries[3].data_size / 2] ^= 0x04;
  for (size_t i = 0; i < 16; ++i) {
    bytes[entries[4].data_offset + entries[4].data_size / 2 + i] = '\0';
  }
  const Salvaged salvaged = SalvageBytes(bytes);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(entries[i].name);
    const PartFinding* part = salvaged.Find(entries[i].name);
    ASSERT_TRUE(part && part->check == EntryCheck::Good && part->stream);
    EXPECT_EQ(part->stream->offset, entries[i].data_offset);
    EXPECT_EQ(part->stream->length, entries[i].data_size);
    EXPECT_EQ(part->stream->method, static_cast<uint16_t>(entries[i].method));
    EXPECT_EQ(part->stream->crc32, Crc32(entries[i].data));
    EXPECT_EQ(part->stream->size, entries[i].data.size());
  }
  ASSERT_EQ(salvaged.Find(entries[3].name)->check, EntryCheck::Corrected);
  EXPECT_FALSE(salvaged.Find(entries[3].name)->stream);
  ASSERT_EQ(salvaged.Find(entries[4].name)->check, EntryCheck::Partial);
  EXPECT_FALSE(salvaged.Find(entries[4].name)->stream);
}

TEST(SourceStreamTest, AFileUndoneInMemoryGivesNoPlaceInTheFile) {
  ZipBuilder zip;
  zip.Add("ppt/slides/slide1.xml", Text(5000)).Add("ppt/slides/slide2.xml", Text(7000));
  std::string sent;
  for (char c : zip.LocalPart()) {
    sent += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  const Salvaged salvaged = SalvageBytes(sent);
  ASSERT_EQ(salvaged.findings.textMode, TextMode::Undone);
  ASSERT_EQ(salvaged.findings.Count(EntryCheck::Good), 2);
  for (const PartFinding& part : salvaged.findings.parts) {
    EXPECT_FALSE(part.stream) << part.name;
  }
}

// A source over `bytes`, written to a file of its own.
class WholeStreamTest : public ::testing::Test {
 protected:
  ScanSource& Source(const std::string& bytes) {
    WriteFile(dir_ / "data", bytes);
    fd_ = UniqueFd(::open((dir_ / "data").c_str(), O_RDONLY));
    source_.emplace(fd_.Get(), bytes.size());
    return *source_;
  }
  TempDir dir_;
  UniqueFd fd_;
  std::optional<ScanSource> source_;
};

TEST_F(WholeStreamTest, GivesWhatStreamingGivesOrNothing) {
  const std::string text = Text(300000);
  const std::string deflated = DeflateRaw(text, 6);
  std::string file = "lead" + deflated + "trail";
  std::string sunk;
  auto sink = [&sunk](const unsigned char* data, size_t size) {
    sunk.append(reinterpret_cast<const char*>(data), size);
    return true;
  };
  RunFlag running{1};
  const uint32_t crc = Crc32(text);
  const DataRead streamed =
      InflateData(Source(file), 4, text.size(), sink, RunCheck::FileInHand(running));
  sunk.clear();
  const std::optional<DataRead> whole =
      InflateWhole(Source(file), 4, deflated.size(), text.size(), crc, sink);
  ASSERT_TRUE(whole);
  EXPECT_EQ(sunk, text);
  EXPECT_EQ(whole->ending, streamed.ending);
  EXPECT_EQ(whole->consumed, streamed.consumed);
  EXPECT_EQ(whole->produced, streamed.produced);
  EXPECT_EQ(whole->crc32, streamed.crc32);

  std::string flipped = file;
  flipped[4 + deflated.size() / 2] ^= 0x20;
  struct Case {
    const char* what;
    std::string file;
    uint64_t size;
    uint32_t crc;
  };
  for (const Case& c : {Case{"a flipped bit", flipped, text.size(), crc},
                        Case{"another CRC-32", file, text.size(), crc ^ 1},
                        Case{"a size too small", file, text.size() - 1, crc},
                        Case{"a size too large", file, text.size() + 1, crc}}) {
    SCOPED_TRACE(c.what);
    sunk.clear();
    EXPECT_FALSE(InflateWhole(Source(c.file), 4, deflated.size(), c.size, c.crc, sink));
    EXPECT_TRUE(sunk.empty());
  }
}

}  // namespace
}  // namespace zizo::testing
