// The raw-deflate reader produces exactly the requested number of bytes or fails.
#include "zip/raw_stream.h"

#include <gtest/gtest.h>

#include <random>

#include "support/files.h"
#include "support/zip_builder.h"

namespace zizo::testing {
namespace {

// Tests the raw-deflate reader end to end: text is deflated into a temporary file, opened as a
// stream, then inflated into a buffer or through a sink callback. The checks cover inflation that
// spans many input reads, a restart from the file's start on each call, success decided by
// reaching the requested size, and failure on cut, empty or invalid data, a refusing sink, a
// missing file or a null stream. RandomText supplies text from a fixed seed, so every run sees the
// same bytes.
std::string RandomText(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text(size, ' ');
  // Only the letters a to f, so each byte carries under three bits and the text still deflates.
  for (char& c : text)
    c = static_cast<char>('a' + random() % 6);
  return text;
}

TEST(RawStreamTest, InflatesAcrossManyInputChunks) {
  TempDir dir;
  const std::string data = RandomText(300000, 1);  // compresses to several 16384-byte chunks
  WriteFile(dir / "s.bin", DeflateRaw(data));
  RawStreamPtr stream = OpenRawStream(dir / "s.bin");
  ASSERT_TRUE(stream);
  std::string out(data.size(), '\0');
  ASSERT_TRUE(
      InflateToBuffer(stream.get(), reinterpret_cast<unsigned char*>(out.data()), out.size()));
  EXPECT_EQ(out, data);
  // Each inflation starts again from the beginning of the file.
  std::string again(100, '\0');
  ASSERT_TRUE(InflateToBuffer(stream.get(), reinterpret_cast<unsigned char*>(again.data()), 100));
  EXPECT_EQ(again, data.substr(0, 100));
  CloseRawStream(stream);
  // Closing also empties the owning pointer, so a closed stream cannot be used again by mistake.
  EXPECT_FALSE(stream);
}

TEST(RawStreamTest, SizeDecidesSuccess) {
  TempDir dir;
  const std::string data = RandomText(5000, 2);
  WriteFile(dir / "s.bin", DeflateRaw(data));
  RawStreamPtr stream = OpenRawStream(dir / "s.bin");
  struct Case {
    uint64_t size;
    bool ok;
  } cases[] = {{5000, true},
               {4000, true} /* stream goes on: still fine */,
               {5001, false} /* stream ends early */,
               {0, true}};
  // All cases share one stream, which works only because each inflation restarts from the file's
  // beginning.
  for (const Case& c : cases) {
    uint64_t produced = 0;
    bool ok = InflateToSink(stream.get(), c.size, [&](const unsigned char*, size_t n) {
      produced += n;
      return true;
    });
    EXPECT_EQ(ok, c.ok) << c.size;
    EXPECT_LE(produced, c.size) << "never more than asked";
  }
}

TEST(RawStreamTest, FailuresOfInputAndSink) {
  TempDir dir;
  const std::string data = RandomText(5000, 3);
  std::string compressed = DeflateRaw(data);
  WriteFile(dir / "cut.bin", compressed.substr(0, compressed.size() / 2));
  WriteFile(dir / "empty.bin", "");
  WriteFile(dir / "garbage.bin", std::string(64, '\xFF'));
  WriteFile(dir / "good.bin", compressed);
  auto accept = [](const unsigned char*, size_t) { return true; };
  // Each broken file still opens; its failure shows only once inflation runs.
  for (const char* name : {"cut.bin", "empty.bin", "garbage.bin"}) {
    RawStreamPtr stream = OpenRawStream(dir / name);
    ASSERT_TRUE(stream);
    EXPECT_FALSE(InflateToSink(stream.get(), data.size(), accept)) << name;
  }
  RawStreamPtr good = OpenRawStream(dir / "good.bin");
  EXPECT_FALSE(
      InflateToSink(good.get(), data.size(), [](const unsigned char*, size_t) { return false; }));
  EXPECT_FALSE(OpenRawStream(dir / "missing.bin"));
  EXPECT_FALSE(InflateToSink(nullptr, 1, accept));
}

}  // namespace
}  // namespace zizo::testing
