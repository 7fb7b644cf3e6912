// The repair job end to end through the recording view: log lines, colours and order, bars,
// rows, states, Stop, and inputs left untouched.
#include "jobs/repair_job.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "jobs/log_text.h"
#include "platform/space_reserve.h"
#include "salvage/part_spelling.h"
#include "support/files.h"
#include "support/recording_view.h"
#include "support/zip_builder.h"
#include "workspace/content_types.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// Work folders are expected under tmp_/ptmTmp, inputs live in a separate folder, and the run flag
// starts at 0, the value the tests expect to find again once a job has ended.
class RepairJobTest : public ::testing::Test {
 protected:
  // Writes only the builder's local part, with three entries: a short content-types part, a
  // 2000-byte slide and a stored thumbnail. Three entries is why a whole repair leaves a tree of
  // size 3.
  std::string MakePackage(const std::string& name) {
    ZipBuilder zip;
    zip.Add("[Content_Types].xml", "<Types/>")
        .Add("ppt/slides/slide1.xml", std::string(2000, 's'))
        .Add("docProps/thumbnail.jpeg", "jpeg", Method::Stored);
    std::string path = inputs_ / name;
    WriteFile(path, zip.LocalPart());
    return path;
  }

  // Runs the command and its worker in place, as the desktop program does on two threads.
  void Repair() {
    // The command gets the worker as a callable; calling it inline records every view call of both
    // in one order.
    OnRepairFiles(params_, [this] { RepairWorker(params_); });
  }

  // Each work folder is named after its file plus the row index, so b.zizo in row 2 gets b.zizo2.
  std::string Root() const { return (tmp_.path() / "ptmTmp").string(); }

  // These are the six lines of a whole repair. The colour of the Repaired line is green, and there
  // are two spaces before it.
  std::vector<LogLine> RepairedLines(const std::string& path) {
    return {{path + " file is open....\r\n", kBlack},
            {path + " file is extracted....\r\n", kBlack},
            {path + " file is closed....\r\n", kBlack},
            {path + " preview of file is available....\r\n", kBlack},
            {path + "  Repaired....\r\n", kGreen},
            {kFileSeparator, kBlack}};
  }
  // These are the three lines of a file skipped because Stop came before it. The first line keeps
  // the space before its line end.
  std::vector<LogLine> StoppedLines(const std::string& path) {
    return {
        {path + " file is not extracting as process has been stop by the user.... \r\n", kBlack},
        {path + " not Repaired....\r\n", kRed},
        {kFileSeparator, kBlack}};
  }
  static void Add(std::vector<LogLine>& to, const std::vector<LogLine>& lines) {
    to.insert(to.end(), lines.begin(), lines.end());
  }
  // The job's closing line is followed by 64 underscores and two line ends.
  static void AddJobEnd(std::vector<LogLine>& to) {
    to.push_back({"Repairing process completed....\r\n", kBlack});
    to.push_back({std::string(64, '_') + "\r\n\r\n", kBlack});
  }

  TempDir tmp_;
  ScopedTmpDir scoped_{tmp_.path()};
  TempDir inputs_;
  RecordingView view_;
  RunFlag run_flag_{0};
  // Only the run flag and the view are given here; the other two members stay default, and the
  // tests set mode and on_repaired by name where they need them.
  JobParams params_{&run_flag_, &view_, {}, {}};
};

TEST_F(RepairJobTest, RepairsEveryFileAndReportsOpenFailures) {
  std::string a = MakePackage("a.zizo");
  std::string missing = inputs_ / "gone.zizo";
  std::string b = MakePackage("b.zizo");
  view_.AddFiles({a, missing, b});
  Repair();

  std::vector<LogLine> expected;
  Add(expected, RepairedLines(a));
  // An open failure is said in red with the system's reason, then the black extraction-failed
  // line, and the next file goes on.
  expected.push_back(
      {missing + " could not be opened: No such file or directory; it is not repaired....\r\n",
       kRed});
  expected.push_back({missing + " extraction of file failed....\r\n", kBlack});
  Add(expected, RepairedLines(b));
  AddJobEnd(expected);
  EXPECT_EQ(view_.log, expected);
  EXPECT_TRUE(view_.boxes.empty()) << "no box stops the job: the files after it go on";

  EXPECT_EQ(view_.rows[0].image, kImageRepaired);
  EXPECT_EQ(view_.rows[0].data, kRowRepaired);
  EXPECT_EQ(view_.rows[1].image, kImageNotRepaired) << "a file that vanished gets the red cross";
  EXPECT_EQ(view_.rows[1].data, kRowNotRepaired);
  EXPECT_EQ(view_.rows[2].image, kImageRepaired);
  // The suffix follows the row index, not the count of files repaired, so the file after the
  // failure still gets 2.
  EXPECT_EQ(view_.rows[2].work_folder, Root() + "/b.zizo2");

  auto tree = ReadTree(Root() + "/a.zizo0");
  EXPECT_EQ(tree["ppt/slides/slide1.xml"], std::string(2000, 's'));
  EXPECT_EQ(tree["docProps/thumbnail.jpeg"], "jpeg");
  // The short content-types part in the input is replaced by the template.
  EXPECT_EQ(tree["[Content_Types].xml"], ContentTypesTemplate()) << "short one replaced";
  EXPECT_FALSE(fs::exists(Root() + "/gone.zizo1"));
  EXPECT_EQ(run_flag_.load(), 0);
  // No file whose name starts with OPC is left in the temp folder after the job.
  EXPECT_EQ(CountFilesWithPrefix(tmp_.path(), "OPC"), 0);
}

TEST_F(RepairJobTest, CommandAndWorkerCallTheViewInOrder) {
  std::string a = MakePackage("a.zizo");
  // A folder from an earlier repair sits in the work root and must be gone afterwards.
  fs::create_directories(Root() + "/old.zizo0");  // left by an earlier repair
  view_.AddFiles({a});
  Repair();
  // The preview lets go of its picture ("SetPreview 2") before the worker deletes the folders.
  std::vector<std::string> expected = {
      // No save or folder choice while a repair replaces the work folders.
      "EnableControl Browse 0",
      "EnableControl Save 0",
      "EnableControl ExtractMedia 0",
      "EnableControl Destination 0",
      "SetFlag save 0",
      "SetInstruction Please wait while .zizo file(s) are Repairing....",
      "SetFlag repair 0",
      "EnableControl Repair 0",
      "EnableControl Remove 0",
      "EnableControl Stop 1",
      "ShowControl Stop 1",
      "EnableControl Select 0",
      "SetFlag select 0",
      "SetLogText ",
      "ResetEstimate File",
      "ResetEstimate Total",
      "SetPos File 0",
      "SetPos Total 0",
      "SetPreview 2 ",
      "ShowProgressRows 1 1",
      "Relayout",
      "ResetEstimate Total",
      "SetRange Total 1",
      "SetPos Total 0",
      "AppendLog 0x000000 " + a + " file is open....\r\n",
      "AppendLog 0x000000 " + a + " file is extracted....\r\n",
      "AppendLog 0x000000 " + a + " file is closed....\r\n",
      "ResetEstimate File",
      "SetRange File 3",
      "SetPos File 0",
      "SetPos File 0",
      "SetPos File 1",
      "SetPos File 2",
      "SetPos File 3",
      "ReplaceRow 0 1 " + a,
      "SetRowWorkFolder 0 " + Root() + "/a.zizo0",
      "AppendLog 0x000000 " + a + " preview of file is available....\r\n",
      "AppendLog 0x009900 " + a + "  Repaired....\r\n",
      "AppendLog 0x000000 " + kFileSeparator,
      "SetRowData 0 1",
      "SetPos Total 1",
      "SetPos Total 1",
      "SetPreview 3 ",
      "AppendLog 0x000000 Repairing process completed....\r\n",
      "AppendLog 0x000000 " + kJobSeparator,
      "EnableControl Select 1",
      "SetFlag select 1",
      "ShowControl Stop 0",
      "SetFlag save 1",
      "EnableControl Browse 1",
      "EnableControl Save 1",
      "EnableControl ExtractMedia 1",
      "EnableControl Destination 1",
      "SetFlag repair 1",
      "EnableControl Repair 1",
      "EnableControl Remove 1",
      "SetInstruction Click item in the list to see the preview in right side.\nClick Browse "
      "folder to select destination path.\nClick Save.... to save .zizo file(s)",
      "ShowProgressRows 0 0",
      "Relayout"};
  // The trace runs as follows: the command disables controls and resets both bars; the preview is
  // released; the worker sets the total range to the file count (1), and the file range to the
  // part count (3) with one SetPos per part; the row is replaced and its work folder set; the
  // total bar is set twice; the preview is shown again; then everything is restored and the
  // progress rows are hidden.
  EXPECT_EQ(view_.calls, expected);
  EXPECT_FALSE(fs::exists(Root() + "/old.zizo0")) << "earlier work folders are gone";
}

// The job is stopped as soon as the progress rows appear, which is before the worker reaches any
// file.
TEST_F(RepairJobTest, StopBeforeTheFirstFile) {
  std::string a = MakePackage("a.zizo"), b = MakePackage("b.zizo");
  view_.AddFiles({a, b});
  view_.on_call = [this](const std::string& call) {
    if (call == "ShowProgressRows 1 1")
      OnStop(view_, run_flag_);
  };
  Repair();
  std::vector<LogLine> expected;
  Add(expected, StoppedLines(a));
  Add(expected, StoppedLines(b));
  AddJobEnd(expected);
  EXPECT_EQ(view_.log, expected);
  // Every row is marked not repaired, though no work was done on either file.
  for (const RecordedRow& row : view_.rows) {
    EXPECT_EQ(row.image, kImageNotRepaired);
    EXPECT_EQ(row.data, kRowNotRepaired);
  }
  // The work root is still made and emptied, but no work folder is created in it.
  EXPECT_TRUE(fs::is_directory(Root()));
  EXPECT_TRUE(fs::is_empty(Root()));
  // Two resets to 0 come first, one from the command and one from the worker. Then a single jump
  // to 2 follows, not one step per stopped file.
  EXPECT_EQ(view_.CallsStartingWith("SetPos Total"),
            (std::vector<std::string>{"SetPos Total 0", "SetPos Total 0", "SetPos Total 2"}));
}

TEST_F(RepairJobTest, StopDuringTheSecondOfThreeFiles) {
  std::string a = MakePackage("a.zizo"), b = MakePackage("b.zizo"), c = MakePackage("c.zizo");
  view_.AddFiles({a, b, c});
  // Stop is pressed when b's first log line is appended, that is, while b is in hand.
  view_.on_call = [&](const std::string& call) {
    if (call == "AppendLog 0x000000 " + b + " file is open....\r\n")
      OnStop(view_, run_flag_);
  };
  Repair();
  std::vector<LogLine> expected;
  // Files finished before Stop keep their repair.
  Add(expected, RepairedLines(a));
  // The file in hand was cut short by Stop: it is no repaired file, and says so.
  expected.push_back({b + " file is open....\r\n", kBlack});
  expected.push_back({b + " file is extracted....\r\n", kBlack});
  expected.push_back({b + " file is closed....\r\n", kBlack});
  Add(expected, StoppedLines(b));
  Add(expected, StoppedLines(c));
  AddJobEnd(expected);
  EXPECT_EQ(view_.log, expected);
  EXPECT_EQ(view_.rows[1].image, kImageNotRepaired);
  EXPECT_EQ(view_.rows[1].data, kRowNotRepaired);
  EXPECT_EQ(view_.rows[2].image, kImageNotRepaired);
  // The folder of the file cut short is removed, not left half filled.
  EXPECT_FALSE(fs::exists(Root() + "/b.zizo1")) << "no half-filled work folder";
  // a.zizo's folder still holds all three parts.
  EXPECT_EQ(ReadTree(Root() + "/a.zizo0").size(), 3u);
  // OnStop asks once, with a yes/no question.
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].text, "Are you sure to stop the running process?");
  EXPECT_EQ(view_.boxes[0].style, kBoxQuestionYesNo);
}

TEST_F(RepairJobTest, StopAnsweredNoChangesNothing) {
  std::string a = MakePackage("a.zizo"), b = MakePackage("b.zizo");
  view_.AddFiles({a, b});
  // Answering No to the Stop question leaves the job running.
  view_.answers = {kAnswerNo};
  view_.on_call = [&](const std::string& call) {
    if (call == "AppendLog 0x000000 " + a + " file is open....\r\n") {
      OnStop(view_, run_flag_);
      // 1 is the running value, and No leaves it in place.
      EXPECT_EQ(run_flag_.load(), 1);
    }
  };
  Repair();
  // Stop is never disabled, so the job was not ended.
  EXPECT_TRUE(view_.CallsStartingWith("EnableControl Stop 0").empty());
  EXPECT_EQ(view_.rows[0].image, kImageRepaired);
  EXPECT_EQ(view_.rows[1].image, kImageRepaired);
}

TEST_F(RepairJobTest, FileHeldByAnotherProgramIsAnOpenFailure) {
  std::string held = MakePackage("held.zizo"), a = MakePackage("a.zizo");
  // The descriptor is closed only after Repair, so the exclusive lock is held for the whole job.
  int holder = ::open(held.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  view_.AddFiles({held, a});
  Repair();
  ::close(holder);
  // A locked file is an open failure with its own reason, and it is followed by the same
  // extraction-failed line.
  EXPECT_EQ(view_.log[0], (LogLine{held + " could not be opened: another program holds it locked "
                                          "for writing; it is not repaired....\r\n",
                                   kRed}));
  EXPECT_EQ(view_.log[1], (LogLine{held + " extraction of file failed....\r\n", kBlack}));
  // The next file is repaired all the same.
  EXPECT_EQ(view_.rows[1].image, kImageRepaired);
  // The bar reads 0 and 0 from the two resets, then 1 and 2 after each file, then 2 again at the
  // end.
  EXPECT_EQ(view_.CallsStartingWith("SetPos Total"),
            (std::vector<std::string>{"SetPos Total 0", "SetPos Total 0", "SetPos Total 1",
                                      "SetPos Total 2", "SetPos Total 2"}))
      << "the total bar still advances past the failed file";
}

// Two inputs share a file name but sit in different folders.
TEST_F(RepairJobTest, SameNamesInDifferentFoldersGetSeparateWorkFolders) {
  fs::create_directories(inputs_.path() / "one");
  fs::create_directories(inputs_.path() / "two");
  std::string first = MakePackage("one/deck.zizo"), second = MakePackage("two/deck.zizo");
  view_.AddFiles({first, second});
  Repair();
  // The row-index suffix keeps them apart, as deck.zizo0 and deck.zizo1.
  EXPECT_TRUE(fs::is_directory(Root() + "/deck.zizo0"));
  EXPECT_TRUE(fs::is_directory(Root() + "/deck.zizo1"));
}

TEST_F(RepairJobTest, FileWithoutPartsIsNotRepairedAndASecondRepairStartsAfresh) {
  std::string text = inputs_ / "notes.zizo", a = MakePackage("a.zizo");
  // These are bytes that are no package, so the scan finds no parts in them.
  WriteFile(text,
            "\x7F"
            "ELF: bytes of some program, not a package\n");
  view_.AddFiles({text, a});
  Repair();
  // The file is opened, extracted and closed like any other, and only then said in red to hold no
  // parts, with no Repaired line.
  std::vector<LogLine> expected = {
      {text + " file is open....\r\n", kBlack},
      {text + " file is extracted....\r\n", kBlack},
      {text + " file is closed....\r\n", kBlack},
      {text + " holds no presentation parts and is not repaired....\r\n", kRed},
      {kFileSeparator, kBlack}};
  Add(expected, RepairedLines(a));
  AddJobEnd(expected);
  EXPECT_EQ(view_.log, expected);
  EXPECT_EQ(view_.rows[0].image, kImageNotRepaired);
  EXPECT_EQ(view_.rows[0].data, kRowNotRepaired) << "so Save says it is not repaired";
  // A file with no parts leaves no work folder behind.
  EXPECT_FALSE(fs::exists(Root() + "/notes.zizo0"));

  // A stale file is planted in a's work folder to show that a second run rebuilds the folder
  // rather than adding to it.
  WriteFile(Root() + "/a.zizo1/stale.xml", "from the first run");
  // The log is cleared so that the second run is compared with the same expected lines.
  view_.log.clear();
  Repair();
  EXPECT_FALSE(fs::exists(Root() + "/a.zizo1/stale.xml"));
  // The same lines mean the same row indexes, so a.zizo is again row 1.
  EXPECT_EQ(view_.log, expected);
}

TEST_F(RepairJobTest, InputFilesAreNeverChanged) {
  std::string a = MakePackage("a.zizo");
  // Contents, modification time to the nanosecond and mode are all compared before and after.
  struct stat before {};
  ::stat(a.c_str(), &before);
  const std::string bytes = ReadFile(a);
  view_.AddFiles({a});
  Repair();
  struct stat after {};
  ::stat(a.c_str(), &after);
  EXPECT_EQ(ReadFile(a), bytes);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mode, before.st_mode);
}

TEST_F(RepairJobTest, WorkRootThatIsALinkIsNeverUsed) {
  fs::create_directories(tmp_.path() / "target");
  WriteFile(tmp_.path() / "target/keep.txt", "keep");
  // The work root is made a symbolic link to a folder holding one file.
  fs::create_directory_symlink(tmp_.path() / "target", Root());
  std::string a = MakePackage("a.zizo");
  view_.AddFiles({a});
  Repair();
  ASSERT_EQ(view_.boxes.size(), 1u);
  // The refusal is shown in a box with the system's reason for a link met where none is followed.
  EXPECT_EQ(view_.boxes[0].text, Root() + ": Too many levels of symbolic links");
  // The first log line is the extraction failure; no open line comes before it.
  EXPECT_EQ(view_.log[0], (LogLine{a + " extraction of file failed....\r\n", kBlack}));
  // The target still holds only keep.txt.
  EXPECT_EQ(ReadTree(tmp_.path() / "target").size(), 1u) << "nothing written through the link";
  EXPECT_EQ(run_flag_.load(), 0);
}

// A work folder the file system refuses (here a name one byte past its limit) is said as a
// machine failure: nothing is scanned into a folder that is not there, and the next file goes on.
TEST_F(RepairJobTest, WorkFolderThatCannotBeMadeIsSaidAndTheFileIsNotScanned) {
  // 250 bytes plus .zizo make 255. The work folder adds its row digit, giving 256.
  const std::string longest = MakePackage(std::string(250, 'n') + ".zizo");  // 255 bytes
  const std::string b = MakePackage("b.zizo");
  view_.AddFiles({longest, b});
  Repair();
  const std::string folder = Root() + "/" + std::string(250, 'n') + ".zizo0";
  ASSERT_EQ(view_.boxes.size(), 1u);
  // The folder that could not be made is shown once in a box with the system's reason.
  EXPECT_EQ(view_.boxes[0].text, folder + ": File name too long");
  // The open line comes first, then the red reason naming the folder, then the extraction failure.
  // No extracted or closed line follows.
  const std::vector<LogLine> expected = {
      {longest + " file is open....\r\n", kBlack},
      {longest + " could not be repaired: its work folder " + folder +
           " could not be made: File name too long....\r\n",
       kRed},
      {longest + " extraction of file failed....\r\n", kBlack}};
  ASSERT_GE(view_.log.size(), expected.size());
  EXPECT_EQ(std::vector<LogLine>(view_.log.begin(), view_.log.begin() + 3), expected);
  // The row is neither marked repaired nor marked failed.
  EXPECT_EQ(view_.rows[0].image, kImageAdded) << "the row keeps its status";
  // b.zizo is row 1, so its folder is b.zizo1, and all three parts are written there.
  EXPECT_EQ(view_.rows[1].work_folder, Root() + "/b.zizo1");
  EXPECT_EQ(ReadTree(Root() + "/b.zizo1").size(), 3u);
}

// Stop during the plain extraction lets the file in hand finish; a confirmed Exit stops it at
// the next part, and the file is then logged as stopped and its half-filled folder removed.
TEST_F(RepairJobTest, ExitStopsTheFileInHandWhereStopLetsItFinish) {
  const std::string a = MakePackage("a.zizo"), b = MakePackage("b.zizo");
  // Each pass uses a fresh view and flag. Both passes share the work root, so the second pass
  // relies on the worker removing a.zizo0 from the first.
  for (int32_t flag : {0, kRunFlagExit}) {
    SCOPED_TRACE(flag);
    RecordingView view;
    RunFlag run_flag{0};
    JobParams params{&run_flag, &view, {}, {}};
    // The plain scan is the mode in which a Stop lets the file in hand finish.
    params.mode = SalvageMode::Plain;
    view.AddFiles({a, b});
    view.on_call = [&](const std::string& call) {
      // Storing 0 while the job runs (1) acts as a confirmed Stop; storing kRunFlagExit acts as
      // Exit.
      if (call == "SetPos File 1")  // the first part of a.zizo is written
        run_flag.store(flag);
    };
    OnRepairFiles(params, [&] { RepairWorker(params); });
    std::vector<LogLine> expected = {{a + " file is open....\r\n", kBlack},
                                     {a + " file is extracted....\r\n", kBlack},
                                     {a + " file is closed....\r\n", kBlack}};
    if (flag == 0) {
      // After a plain Stop, a.zizo is logged exactly as a whole repair.
      expected = RepairedLines(a);
      EXPECT_EQ(ReadTree(Root() + "/a.zizo0").size(), 3u) << "every part of the file in hand";
    } else {
      Add(expected, StoppedLines(a));
      // After Exit, the half-filled folder is removed.
      EXPECT_FALSE(fs::exists(Root() + "/a.zizo0"));
    }
    // b.zizo is skipped either way.
    Add(expected, StoppedLines(b));
    AddJobEnd(expected);
    EXPECT_EQ(view.log, expected);
    EXPECT_EQ(view.rows[0].data, flag == 0 ? kRowRepaired : kRowNotRepaired);
  }
}

TEST_F(RepairJobTest, FailureInsideTheWorkerSkipsTheFileAndTheJobGoesOn) {
  std::string a = MakePackage("a.zizo"), b = MakePackage("b.zizo");
  view_.AddFiles({a, b});
  // The exception is thrown from inside the view call that replaces row 0 during the worker's
  // handling of a.zizo.
  view_.on_call = [](const std::string& call) {
    if (call.rfind("ReplaceRow 0", 0) == 0)
      throw std::bad_alloc();
  };
  Repair();
  // The log reads open, extracted and closed for the first three lines, then the red reason taken
  // from the exception, then the extraction failure.
  EXPECT_EQ(view_.log[3], (LogLine{a + " could not be repaired: std::bad_alloc....\r\n", kRed}))
      << "the reason is said";
  EXPECT_EQ(view_.log[4], (LogLine{a + " extraction of file failed....\r\n", kBlack}));
  // The second file is still repaired, and the job closes with its separator.
  EXPECT_EQ(view_.rows[1].image, kImageRepaired);
  EXPECT_EQ(view_.log.back().text, kJobSeparator);
}

TEST_F(RepairJobTest, FailureOfTheViewBetweenFilesStillEndsTheJobCleanly) {
  std::string a = MakePackage("a.zizo"), b = MakePackage("b.zizo");
  view_.AddFiles({a, b});
  bool thrown = false;
  view_.on_call = [&](const std::string& call) {
    // The view fails only once, at the first total step after a.zizo.
    if (call == "SetPos Total 1" && !thrown) {
      thrown = true;
      throw std::runtime_error("view failed");
    }
  };
  Repair();
  // a.zizo stays marked repaired.
  EXPECT_EQ(view_.rows[0].data, kRowRepaired) << "work done before the failure stays";
  EXPECT_EQ(view_.log.back().text, kJobSeparator);
  // The closing calls still run to the final Relayout.
  EXPECT_EQ(view_.calls.back(), "Relayout");
  // The flag is back to 0.
  EXPECT_EQ(run_flag_.load(), 0);
}

}  // namespace
}  // namespace zizo::testing

namespace zizo::testing {
namespace {

// A part the machine cannot write (the file system's size limit here, as a full disk would) is
// said in red with the reason, the file is repaired with missing parts (not the green tick),
// and the reason is shown once per job; in both salvage modes.
class MachineFailureTest : public RepairJobTest,
                           public ::testing::WithParamInterface<SalvageMode> {};

// The image is 60000 stored bytes, so it cannot pass a 30000-byte file size limit, while the small
// slide can.
TEST_P(MachineFailureTest, PartTheMachineCannotWriteIsSaidInRedAndTheFileIsNotWhole) {
  ZipBuilder zip;
  zip.Add("ppt/slides/slide1.xml", "<p:sld xmlns:p=\"urn:p\"/>")
      .Add("ppt/media/image1.png", std::string(60000, 'p'), Method::Stored);
  const std::string a = inputs_ / "a.zizo", b = inputs_ / "b.zizo";
  WriteFile(a, zip.LocalPart());
  WriteFile(b, zip.LocalPart());
  view_.AddFiles({a, b});
  params_.mode = GetParam();
  // The outcome starts as Whole, so the later check shows the callback really reported Failed.
  RepairOutcome a_outcome = RepairOutcome::Whole;
  params_.on_repaired = [&](const std::string& path, RepairOutcome outcome) {
    if (path == a)
      a_outcome = outcome;
  };
  {
    // The limit is held only across Repair.
    FileSizeLimit limit(30000);
    Repair();
  }
  // Deep salvage names the part as the package stores it; the plain scan as it always has.
  const std::string image =
      GetParam() == SalvageMode::Deep ? "ppt/media/image1.png" : "ppt\\media\\image1.png";
  const LogLine lost{a + " part " + image + " could not be written: File too large....\r\n", kRed};
  const LogLine outcome{a + " repaired with missing parts....\r\n", kRed};
  // The log is printed if the line is missing, to show what was said instead.
  EXPECT_NE(std::find(view_.log.begin(), view_.log.end(), lost), view_.log.end())
      << ::testing::PrintToString(view_.log);
  EXPECT_NE(std::find(view_.log.begin(), view_.log.end(), outcome), view_.log.end());
  // A file that lost a part never gets the green Repaired line.
  EXPECT_EQ(
      std::find(view_.log.begin(), view_.log.end(), LogLine{a + "  Repaired....\r\n", kGreen}),
      view_.log.end());
  // A file that lost parts gets its own row image but still counts as repaired, so Save can take
  // it.
  EXPECT_EQ(view_.rows[0].image, kImageRepairedWithLosses);
  EXPECT_EQ(view_.rows[0].data, kRowRepaired) << "what was written can still be saved";
  EXPECT_EQ(a_outcome, RepairOutcome::Failed);
  // Both files lose the image, yet the box shows only a.zizo's reason.
  ASSERT_EQ(view_.boxes.size(), 1u) << "the reason once per job, though both files lost a part";
  EXPECT_EQ(view_.boxes[0].text, a + ": part " + image + " could not be written: File too large");
  EXPECT_EQ(view_.boxes[0].style, kBoxInformationOk);
}

INSTANTIATE_TEST_SUITE_P(Modes, MachineFailureTest,
                         ::testing::Values(SalvageMode::Plain, SalvageMode::Deep),
                         [](const auto& info) {
                           // These names label the two instantiations in test output.
                           return info.param == SalvageMode::Plain ? "Plain" : "Deep";
                         });

}  // namespace
}  // namespace zizo::testing

namespace zizo::testing {
namespace {

// Part names do not tell case apart: names that differ only in ASCII case are one part, under
// the first spelling of each folder and name. The plain scan lets the later replace the
// earlier; deep salvage keeps the first and says that the later copy is left out.
class CaseFoldingTest : public RepairJobTest, public ::testing::WithParamInterface<SalvageMode> {};

TEST_P(CaseFoldingTest, NamesThatDifferOnlyInCaseAreOnePart) {
  ZipBuilder zip;
  // The first two entries differ only in case. The third sits in a folder spelled a third way.
  zip.Add("ppt/slides/slide1.xml", "<first/>")
      .Add("PPT/Slides/Slide1.xml", "<second/>")
      .Add("Ppt/SLIDES/slide2.xml", "<two/>");
  const std::string a = inputs_ / "a.zizo";
  WriteFile(a, zip.LocalPart());
  view_.AddFiles({a});
  params_.mode = GetParam();
  Repair();
  ASSERT_EQ(view_.rows[0].data, kRowRepaired);
  const std::map<std::string, std::string> tree = ReadTree(view_.rows[0].work_folder);
  // The plain scan keeps the later copy, and deep salvage keeps the first.
  EXPECT_EQ(tree.at("ppt/slides/slide1.xml"),
            GetParam() == SalvageMode::Plain ? "<second/>" : "<first/>");
  // slide2.xml lands under the first spelling of its folders, not its own.
  EXPECT_EQ(tree.at("ppt/slides/slide2.xml"), "<two/>");
  if (GetParam() == SalvageMode::Deep) {
    // Deep salvage names the left-out copy by its header offset in the built zip, here the second
    // entry's.
    EXPECT_TRUE(
        view_.HasLine({a + " part ppt/slides/slide1.xml appears again at byte " +
                           std::to_string(zip.Entries()[1].header_offset) +
                           "; the copy found first is kept and this one is left out....\r\n",
                       kBlack}))
        << ::testing::PrintToString(view_.log);
  }
  // No key may begin with the other spellings of the folder.
  for (const auto& [name, content] : tree) {
    EXPECT_NE(name.substr(0, 4), "PPT/") << "a second spelling of the folder";
    EXPECT_NE(name.substr(0, 4), "Ppt/") << "a second spelling of the folder";
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, CaseFoldingTest,
                         ::testing::Values(SalvageMode::Plain, SalvageMode::Deep),
                         [](const auto& info) {
                           return info.param == SalvageMode::Plain ? "Plain" : "Deep";
                         });

TEST(PartSpellingTest, FirstSpellingOfEachFolderAndNameIsKept) {
  PartSpelling spelling;
  // Each folder level and the name take the first spelling seen at that level: once ppt/ exists,
  // PPT/Media/ becomes ppt/Media/, and a later media/image1.png then takes that Media/Image1.PNG
  // spelling.
  const std::pair<const char*, const char*> cases[] = {
      {"ppt/slides/slide1.xml", "ppt/slides/slide1.xml"},
      {"PPT/Slides/Slide1.xml", "ppt/slides/slide1.xml"},
      {"PPT/Media/Image1.PNG", "ppt/Media/Image1.PNG"},
      {"ppt/media/image1.png", "ppt/Media/Image1.PNG"},
      {"ppt\\SLIDES\\slide2.xml", "ppt/slides\\slide2.xml"},  // either separator
      {"[Content_Types].xml", "[Content_Types].xml"},
      {"[content_types].XML", "[Content_Types].xml"},
      {"caf\xC3\xA9/A.xml", "caf\xC3\xA9/A.xml"},
      {"CAF\xC3\xA9/a.xml", "caf\xC3\xA9/A.xml"},
      {"CAF\xC3\x89/a.xml", "CAF\xC3\x89/a.xml"},  // only ASCII letters fold
  };
  for (const auto& [name, expected] : cases) {
    // A single PartSpelling is shared by all cases, so each expected value depends on the cases
    // before it.
    EXPECT_EQ(spelling.Canonical(name), expected) << name;
  }
}

}  // namespace
}  // namespace zizo::testing

namespace zizo::testing {
namespace {

// A part that would eat into the free space kept on the work folder's disk is not written and
// is said in red; the parts that fit are written. The disk here is the probe's: 10 GB with
// 2 MB more free than the 256 MB kept, less what the file being written holds already.
bool NearlyFullDisk(int fd, uint64_t& free, uint64_t& total) {
  // The probe reports on the file it is handed: a 10 GiB disk with 256 MiB + 2 MiB free, less that
  // file's current size.
  struct stat st {};
  ::fstat(fd, &st);
  total = 10ull << 30;
  // Free space shrinks as the file being written grows, as it would on a real disk.
  free = (256ull << 20) + (2ull << 20) - static_cast<uint64_t>(st.st_size);
  return true;
}

class FreeSpaceReserveTest : public RepairJobTest,
                             public ::testing::WithParamInterface<SalvageMode> {
 protected:
  // The probe is installed for each test and set back to nullptr afterwards, so other tests are
  // not given this disk.
  void SetUp() override { SetFreeSpaceProbe(NearlyFullDisk); }
  void TearDown() override { SetFreeSpaceProbe(nullptr); }
};

TEST_P(FreeSpaceReserveTest, PartThatWouldEatIntoTheReserveIsNotWritten) {
  ZipBuilder zip;
  zip.Add("ppt/slides/slide1.xml", "<p:sld xmlns:p=\"urn:p\"/>")
      .Add("ppt/media/image1.png", std::string(8u << 20, 'z'));  // 8 MB from a few KB
  const std::string a = inputs_ / "a.zizo";
  WriteFile(a, zip.LocalPart());
  ASSERT_LT(fs::file_size(a), 100000u);
  view_.AddFiles({a});
  params_.mode = GetParam();
  Repair();
  const std::string image =
      GetParam() == SalvageMode::Deep ? "ppt/media/image1.png" : "ppt\\media\\image1.png";
  EXPECT_TRUE(view_.HasLine({a + " part " + image +
                                 " could not be written: writing it "
                                 "would leave too little free space on the disk....\r\n",
                             kRed}))
      << ::testing::PrintToString(view_.log);
  // The reserve on 10 GiB is 256 MiB, leaving 2 MiB to spend: the slide fits and the 8 MiB image
  // does not.
  EXPECT_TRUE(view_.HasLine({a + " repaired with missing parts....\r\n", kRed}));
  const auto tree = ReadTree(view_.rows[0].work_folder);
  EXPECT_EQ(tree.count("ppt/media/image1.png"), 0u);
  EXPECT_EQ(tree.count("ppt/slides/slide1.xml"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Modes, FreeSpaceReserveTest,
                         ::testing::Values(SalvageMode::Plain, SalvageMode::Deep),
                         [](const auto& info) {
                           return info.param == SalvageMode::Plain ? "Plain" : "Deep";
                         });

TEST(FreeSpaceReserveTest, ReserveIsFivePercentOrAQuarterGigabyte) {
  // 5% of 1000 MiB is 50 MiB.
  EXPECT_EQ(FreeSpaceReserve(1000ull << 20), 50ull << 20);
  // 5% of 100 GiB would be 5 GiB, so the 256 MiB cap applies. The reserve is the smaller of the
  // two.
  EXPECT_EQ(FreeSpaceReserve(100ull << 30), 256ull << 20);
}

}  // namespace
}  // namespace zizo::testing
