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
  WriteFile(dir / "junk.zizo", "\x01\x02\x03\x04 no package here");
  RecordingView view;
  RunFlag run{1};
  JobParams params{&run, &view, {}, {}};
  const std::string path = dir / "junk.zizo";
  ASSERT_TRUE(SalvageScan(view, path, params));
  std::vector<LogLine> expected = {{path + " file is open....\r\n", kBlack},
                                   {path + " file is extracted....\r\n", kBlack},
                                   {path + " file is closed....\r\n", kBlack}};
  EXPECT_EQ(view.log, expected);
  EXPECT_EQ(view.entries.Count(), 0);

  // A file that is plainly no package is not scanned at all, and the caller learns what it is.
  WriteFile(dir / "empty.zizo", "");
  const std::string empty = dir / "empty.zizo";
  RecordingView recognised;
  ExclusiveFile input;
  ScanEnd end;
  ASSERT_TRUE(SalvageScan(recognised, empty, run, *MakeStrategy(SalvageMode::Deep), dir / "work",
                          input, &end));
  EXPECT_EQ(recognised.log, (std::vector<LogLine>{{empty + " file is open....\r\n", kBlack},
                                                  {empty + " file is closed....\r\n", kBlack}}));
  ASSERT_TRUE(end.foreign);
  EXPECT_EQ(end.foreign->kind, ForeignKind::NoData);
  EXPECT_FALSE(std::filesystem::exists(dir / "work"))
      << "no work folder for a file that is not scanned";
  EXPECT_FALSE(input.IsOpen());

  RecordingView failing;
  EXPECT_FALSE(SalvageScan(failing, dir / "missing.zizo", params));
  // Said in red with the system's reason, and no box stops the job.
  EXPECT_EQ(failing.log,
            (std::vector<LogLine>{{dir / "missing.zizo" + " could not be opened: No such file or "
                                                          "directory; it is not repaired....\r\n",
                                   kRed}}));
  EXPECT_TRUE(failing.boxes.empty());

  // Whatever the open refuses is said with the file it is about.
  const std::string fifo = dir / "pipe.zizo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  RecordingView refused;
  EXPECT_FALSE(SalvageScan(refused, fifo, params));
  ASSERT_EQ(refused.log.size(), 1u);
  EXPECT_EQ(refused.log[0].text,
            fifo + " could not be opened: it is not a regular file; it is not repaired....\r\n");
}

}  // namespace
}  // namespace zizo::testing
