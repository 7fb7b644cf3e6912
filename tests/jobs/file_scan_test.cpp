// Scanning one listed file: its log lines, and the reason shown when it cannot be opened.
#include "jobs/file_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/files.h"
#include "support/recording_view.h"

namespace zizo::testing {
namespace {

TEST(SalvageScanTest, LogsOpenExtractedClosedAndReportsOpenFailure) {
  TempDir dir;
  WriteFile(dir / "empty.zizo", "");
  RecordingView view;
  RunFlag run{1};
  JobParams params{&run, &view, {}, {}};
  const std::string path = dir / "empty.zizo";
  ASSERT_TRUE(SalvageScan(view, path, params));
  std::vector<LogLine> expected = {{path + " file is open....\r\n", kBlack},
                                   {path + " file is extracted....\r\n", kBlack},
                                   {path + " file is closed....\r\n", kBlack}};
  EXPECT_EQ(view.log, expected);
  EXPECT_EQ(view.entries.Count(), 0);

  RecordingView failing;
  EXPECT_FALSE(SalvageScan(failing, dir / "missing.zizo", params));
  EXPECT_TRUE(failing.log.empty()) << "the caller logs the failure";
  ASSERT_EQ(failing.boxes.size(), 1u);
  EXPECT_EQ(failing.boxes[0].text, dir / "missing.zizo" + ": No such file or directory");
  EXPECT_EQ(failing.boxes[0].style, kBoxInformationOk);
  EXPECT_EQ(failing.boxes[0].owner, BoxOwner::None);

  // Whatever the open refuses is said with the file it is about.
  const std::string fifo = dir / "pipe.zizo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  RecordingView refused;
  EXPECT_FALSE(SalvageScan(refused, fifo, params));
  ASSERT_EQ(refused.boxes.size(), 1u);
  EXPECT_EQ(refused.boxes[0].text, fifo + ": it is not a regular file");
}

}  // namespace
}  // namespace zizo::testing
