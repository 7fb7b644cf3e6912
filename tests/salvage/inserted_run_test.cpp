// The search for a run of another file's bytes inside stored data, by the data's CRC-32: found
// on any sector the data spans, from its first to where its size ends, and nowhere else.
#include "salvage/repairs/inserted_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/unique_fd.h"
#include "salvage/salvage_fixture.h"
#include "support/files.h"
#include "support/zip_builder.h"

namespace zizo::testing {
namespace {

uint32_t Crc(const std::string& bytes) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

TEST(InsertedRunTest, FindsTheRunOnTheSectorWhereTheCrcSays) {
  constexpr uint64_t kData = 700;  // the data begins inside the file's second sector
  const std::string data = Incompressible(20000, 5);
  const std::string run = Incompressible(1536, 6);
  struct Case {
    const char* what;
    uint64_t at;  // byte of the file where the run begins
    std::optional<uint64_t> found;
  };
  const uint64_t end = kData + data.size();
  const Case cases[] = {
      {"on the first sector the data spans", 1024, 1024},
      {"in the middle", 8192, 8192},
      {"on the last sector before the data's end", end / 512 * 512, end / 512 * 512},
      {"half a sector on", 8192 + 256, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t inside = c.at - kData;
    const std::string file = Incompressible(kData, 7) + data.substr(0, inside) + run +
                             data.substr(inside) + Incompressible(300, 8);
    TempDir dir;
    WriteFile(dir / "in", file);
    UniqueFd fd(::open((dir / "in").c_str(), O_RDONLY));
    ScanSource source(fd.Get(), file.size());
    RunFlag flag{1};
    EXPECT_EQ(FindInsertedRun(source, kData, data.size(), run.size(), Crc(data), flag), c.found);
    // Another CRC-32 is found nowhere; nor a run of another length.
    EXPECT_EQ(FindInsertedRun(source, kData, data.size(), run.size(), Crc(data) ^ 1, flag),
              std::nullopt);
    EXPECT_EQ(FindInsertedRun(source, kData, data.size(), run.size() - 512, Crc(data), flag),
              std::nullopt);
  }
}

// Deflated data: the run is found from the stream's state before each start, on the start
// where it begins and on no other; a start past where the stream breaks is never reached.
TEST(InsertedRunTest, FindsTheRunInDeflatedDataWhereTheStreamInflatesToItsCrc) {
  const std::string text = WordySlide(50000);
  const std::string deflated = DeflateRaw(text, 6);
  const std::string run = DeflateRaw(WordySlide(9000), 6).substr(0, 1024);  // deflate bytes too
  const ExpectedData expected{text.size(), Crc(text)};
  std::vector<uint64_t> starts;
  for (uint64_t at = 512; at < deflated.size(); at += 512)
    starts.push_back(at);
  for (uint64_t inside : {uint64_t{512}, uint64_t{4096}, starts.back()}) {
    SCOPED_TRACE("run at byte " + std::to_string(inside));
    const std::string data = deflated.substr(0, inside) + run + deflated.substr(inside);
    WorkBudget budget(64u << 20);
    RunFlag flag{1};
    EXPECT_EQ(FindRunInDeflated(data, run.size(), starts, expected, budget, flag), inside);
    const std::string off = deflated.substr(0, inside + 7) + run + deflated.substr(inside + 7);
    EXPECT_EQ(FindRunInDeflated(off, run.size(), starts, expected, budget, flag), std::nullopt);
  }
}

}  // namespace
}  // namespace zizo::testing
