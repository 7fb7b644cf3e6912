// The save job through the recording view: log lines and colours, media lines, Stop, rows
// with the same name, the destination as typed, and packages that could not be written.
#include "jobs/save_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "jobs/log_text.h"
#include "jobs/outcome_file.h"
#include "jobs/repair_job.h"
#include "jobs/save_names.h"
#include "support/files.h"
#include "support/recording_view.h"
#include "support/zip_reader.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// Work folders are made under work_, and out_ is the save destination.
class SaveJobTest : public ::testing::Test {
 protected:
  // A repaired row whose work folder holds `files`.
  void AddRepairedRow(const std::string& path, const std::map<std::string, std::string>& files) {
    // The folder is named after the file plus the current row count, the same naming the repair
    // job uses.
    std::string folder =
        (work_.path() / (FileNamePart(path) + std::to_string(view_.rows.size()))).string();
    fs::create_directories(folder);
    for (const auto& [name, content] : files) {
      // Part names with folders get those folders first.
      fs::create_directories((fs::path(folder) / name).parent_path());
      WriteFile(fs::path(folder) / name, content);
    }
    // Each row is added as repaired with its folder, as a finished repair would leave it.
    view_.rows.push_back({path, kImageRepaired, kRowRepaired, folder});
  }
  static std::string FileNamePart(const std::string& path) {
    return fs::path(path).filename().string();
  }
  void Save() {
    OnSaveFiles(params_, [this] { SaveWorker(params_); });
  }
  // media_line is null when Extract Media is off, and then no media line is expected.
  std::vector<LogLine> SavedLines(const std::string& path, const char* media_line) {
    std::vector<LogLine> lines = {{path + " saving of file starts....\r\n", kBlack}};
    if (media_line)
      lines.push_back({path + media_line, kBlack});
    lines.push_back({path + " saving of file done....\r\n", kGreen});
    lines.push_back({kFileSeparator, kBlack});
    return lines;
  }
  static void Add(std::vector<LogLine>& to, const std::vector<LogLine>& lines) {
    to.insert(to.end(), lines.begin(), lines.end());
  }
  static void AddJobEnd(std::vector<LogLine>& to) {
    to.push_back({"Saving processing completed....\r\n", kBlack});
    to.push_back({kJobSeparator, kBlack});
  }

  TempDir work_;
  TempDir out_;
  RecordingView view_;
  RunFlag run_flag_{0};
  // Only the run flag and the view are given; on_saved and on_existing are set later by name where
  // needed.
  JobParams params_{&run_flag_, &view_, {}, {}, {}};
  const std::map<std::string, std::string> with_picture_ = {{"ppt/slides/slide1.xml", "<p:sld/>"},
                                                            {"ppt/media/image1.png", "png"}};
  const std::map<std::string, std::string> without_picture_ = {{"ppt/presentation.xml", "<p/>"}};
};

TEST_F(SaveJobTest, ThreeRowsSecondNotRepairedWithMedia) {
  AddRepairedRow("/in/a.zizo", with_picture_);
  // This row was never repaired and has no work folder.
  view_.rows.push_back({"/in/b.zizo", kImageAdded, kRowNotRepaired, {}});
  AddRepairedRow("/in/c.zizo", without_picture_);
  view_.destination = out_.path().string();
  view_.checked = true;
  Save();

  std::vector<LogLine> expected;
  Add(expected, SavedLines("/in/a.zizo", " Media extraction is done....\r\n"));
  // A row that is not repaired is refused in red with its own separator, and no package is made.
  expected.push_back({"/in/b.zizo cannot be saved,as it is not Repaired.\r\n", kRed});
  expected.push_back({kFileSeparator, kBlack});
  Add(expected, SavedLines("/in/c.zizo", " no media content is present in the file....\r\n"));
  AddJobEnd(expected);
  EXPECT_EQ(view_.log, expected);

  EXPECT_EQ(ReadZipParts(ReadFile(out_ / "VORNEX_a.zizo")).at("ppt/media/image1.png").data, "png");
  EXPECT_TRUE(fs::exists(out_ / "VORNEX_c.zizo"));
  EXPECT_FALSE(fs::exists(out_ / "VORNEX_b.zizo"));
  EXPECT_EQ(ReadFile(out_ / "a.zizo_MediaContent/image1.png"), "png");
  // c has no media, so its media folder is made and then removed.
  EXPECT_FALSE(fs::exists(out_ / "c.zizo_MediaContent")) << "an empty media folder is removed";
  // The total bar counts every row, including the one refused.
  EXPECT_EQ(view_.CallsStartingWith("SetPos Total").back(), "SetPos Total 3");
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].owner, BoxOwner::MainView);
  EXPECT_EQ(view_.boxes[0].style, kBoxInformationOk);
  // The closing box links to the destination.
  EXPECT_EQ(view_.boxes[0].text,
            "File(s) saving process has been completed.Saved file(s) location is:<br><a href='" +
                out_.path().string() + "'>" + out_.path().string() + "</a>");
  EXPECT_EQ(run_flag_.load(), 0);
}

TEST_F(SaveJobTest, CommandWithdrawsSaveBeforeTheWorkerAndStatesFollow) {
  AddRepairedRow("/in/a.zizo", without_picture_);
  view_.destination = out_.path().string();
  bool flag_set_before_worker = false;
  // The worker checks that the command set the flag to 1 before calling it.
  OnSaveFiles(params_, [&] {
    flag_set_before_worker = run_flag_.load() == 1;
    SaveWorker(params_);
  });
  EXPECT_TRUE(flag_set_before_worker);
  // The first five calls withdraw Browse, Save, Extract Media and the destination, then clear the
  // save flag.
  std::vector<std::string> head(view_.calls.begin(), view_.calls.begin() + 5);
  EXPECT_EQ(head, (std::vector<std::string>{"EnableControl Browse 0", "EnableControl Save 0",
                                            "EnableControl ExtractMedia 0",
                                            "EnableControl Destination 0", "SetFlag save 0"}));
  auto instructions = view_.CallsStartingWith("SetInstruction");
  ASSERT_EQ(instructions.size(), 2u);
  EXPECT_EQ(instructions[0], "SetInstruction Please wait while .zizo file(s) are saving....");
  EXPECT_EQ(instructions[1],
            "SetInstruction Saving of .zizo file(s) completed....\n Click exit to end the "
            "application or \nSelect new .zizo file(s) to repair....");
  // Saving shows its progress rows with arguments 0 1 and hides them with 0 0.
  EXPECT_EQ(view_.CallsStartingWith("ShowProgressRows"),
            (std::vector<std::string>{"ShowProgressRows 0 1", "ShowProgressRows 0 0"}));
  EXPECT_EQ(view_.flags[static_cast<int>(EnableFlag::Save)], 1);
}

TEST_F(SaveJobTest, RefusedWhileRunningOrWithoutAFolder) {
  AddRepairedRow("/in/a.zizo", without_picture_);
  bool started = false;
  // A flag of 1 stands for a job already running.
  run_flag_ = 1;
  OnSaveFiles(params_, [&] { started = true; });
  run_flag_ = 0;
  // Both an empty destination and a folder that does not exist get the same refusal.
  view_.destination = "";
  OnSaveFiles(params_, [&] { started = true; });
  view_.destination = (out_.path() / "missing").string();
  OnSaveFiles(params_, [&] { started = true; });
  EXPECT_FALSE(started);
  ASSERT_EQ(view_.boxes.size(), 3u);
  EXPECT_EQ(view_.boxes[0].text, "Please stop the running process before saving the file(s).");
  EXPECT_EQ(view_.boxes[1].text, "Please select a valid folder path.");
  EXPECT_EQ(view_.boxes[2].text, "Please select a valid folder path.");
  EXPECT_TRUE(view_.log.empty());
  // Called directly, the worker also refuses a missing destination; it returns 0 and leaves the
  // flag at 0.
  EXPECT_EQ(SaveWorker(params_), 0) << "the worker checks the destination itself too";
  EXPECT_EQ(run_flag_.load(), 0);
}

TEST_F(SaveJobTest, StopWhileTheFirstOfFourIsPacked) {
  for (const char* name : {"/in/a.zizo", "/in/b.zizo", "/in/c.zizo", "/in/d.zizo"}) {
    AddRepairedRow(name, without_picture_);
  }
  view_.destination = out_.path().string();
  view_.on_call = [&](const std::string& call) {
    // Stop is pressed as a.zizo starts, while it is in hand.
    if (call == "AppendLog 0x000000 /in/a.zizo saving of file starts....\r\n") {
      OnStop(view_, run_flag_);
    }
  };
  Save();
  // a.zizo is saved whole, since Stop lets the file in hand finish.
  std::vector<LogLine> expected = SavedLines("/in/a.zizo", nullptr);
  for (const char* name : {"/in/b.zizo", "/in/c.zizo", "/in/d.zizo"}) {
    expected.push_back(
        {std::string(name) + " file is not saving as process has been stop by the user.... \r\n",
         kBlack});
    expected.push_back({std::string(name) + " not saved....\r\n", kRed});
    expected.push_back({kFileSeparator, kBlack});
  }
  AddJobEnd(expected);
  EXPECT_EQ(view_.log, expected);
  EXPECT_EQ(view_.rows[0].data, kRowRepaired);
  // The stopped rows lose their repaired data but keep their image.
  for (int row = 1; row < 4; ++row) {
    EXPECT_EQ(view_.rows[row].data, kRowNotRepaired);
    EXPECT_EQ(view_.rows[row].image, kImageRepaired) << "the image is left as it was";
  }
  EXPECT_FALSE(fs::exists(out_ / "VORNEX_b.zizo"));
}

// Exit (or a second Ctrl+C) while a file is packed stops that file too: its package is left
// unfinished and removed, nothing takes its name, and the log says it is not saved.
TEST_F(SaveJobTest, ExitWhileTheFirstOfTwoIsPackedLeavesNoPackage) {
  for (const char* name : {"/in/a.zizo", "/in/b.zizo"}) {
    AddRepairedRow(name, with_picture_);
  }
  view_.destination = out_.path().string();
  view_.checked = true;  // Extract Media.. too
  view_.on_call = [&](const std::string& call) {
    if (call == "AppendLog 0x000000 /in/a.zizo saving of file starts....\r\n") {
      // kRunFlagExit is stored directly, as Exit would, with no question asked.
      run_flag_.store(kRunFlagExit);
    }
  };
  Save();
  EXPECT_TRUE(view_.HasLine({"/in/a.zizo package " + (out_ / "VORNEX_a.zizo") +
                                 " is not saved: the save was stopped while it was written....\r\n",
                             kRed}))
      << ::testing::PrintToString(view_.log);
  EXPECT_TRUE(view_.HasLine({"/in/a.zizo saving of file failed....\r\n", kRed}));
  EXPECT_TRUE(view_.HasLine({"/in/b.zizo not saved....\r\n", kRed}));
  // The destination is left empty, with no package, media folder or temporary file.
  EXPECT_TRUE(fs::is_empty(out_.path())) << "no package, no media folder, no temporary file";
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].text.find("location is"), std::string::npos)
      << "no location where nothing was saved: " << view_.boxes[0].text;
  // The box counts only the file whose save was under way.
  EXPECT_NE(view_.boxes[0].text.find("No file was saved (0 of 1 file was saved whole)"),
            std::string::npos);
}

TEST_F(SaveJobTest, SameNameTwiceTrailingSeparatorAndFailedPackage) {
  AddRepairedRow("/one/deck.zizo", {{"first.xml", "1"}});
  AddRepairedRow("/two/deck.zizo", {{"second.xml", "2"}, {"ppt/media/image1.png", "png"}});
  // This row's work folder was never made.
  view_.rows.push_back(
      {"/three/lost.zizo", kImageRepaired, kRowRepaired, (work_.path() / "vanished").string()});
  std::vector<std::pair<std::string, bool>> saved;
  params_.on_saved = [&](const std::string& path, bool written) {
    saved.emplace_back(path, written);
  };
  // The destination is typed with a trailing slash.
  const std::string typed = out_.path().string() + "/";
  view_.destination = typed;
  view_.checked = true;
  Save();

  // The second row never replaces the package the first one was saved as.
  auto first = ReadZipParts(ReadFile(out_ / "VORNEX_deck.zizo"));
  EXPECT_EQ(first.size(), 1u);
  EXPECT_EQ(first.count("first.xml"), 1u);
  // The second deck gets (2) before its extension.
  auto second = ReadZipParts(ReadFile(out_ / "VORNEX_deck (2).zizo"));
  EXPECT_EQ(second.count("second.xml"), 1u);
  // The numbered package's media folder is numbered too.
  EXPECT_TRUE(fs::is_directory(out_ / "deck (2).zizo_MediaContent"))
      << "its pictures go beside the numbered package, not over the first one's";
  EXPECT_TRUE(
      view_.HasLine({"/two/deck.zizo is saved as VORNEX_deck (2).zizo, as "
                     "VORNEX_deck.zizo was saved by this job....\r\n",
                     kBlack}));
  EXPECT_TRUE(view_.HasLine({"/three/lost.zizo saving of file failed....\r\n", kRed}));
  // on_saved reports each row, and reports false for the row whose parts are gone.
  EXPECT_EQ(saved,
            (std::vector<std::pair<std::string, bool>>{
                {"/one/deck.zizo", true}, {"/two/deck.zizo", true}, {"/three/lost.zizo", false}}));
  // The box lists each failure with its reason and keeps the destination as typed, slash included.
  EXPECT_EQ(view_.boxes.back().text,
            "Not everything was saved (2 of 3 files were saved whole); what was not, and why:<br>"
            "/three/lost.zizo: its repaired parts are gone<br>Saved file(s) location is:<br>"
            "<a href='" +
                typed + "'>" + typed + "</a>");
  // The package path drops the trailing slash, so only one slash joins folder and name.
  EXPECT_EQ(SavedPackagePath(typed, "/x/deck.zizo"), out_.path().string() + "/VORNEX_deck.zizo");
  EXPECT_EQ(MediaFolderPath(typed, "/x/deck.zizo"),
            out_.path().string() + "/deck.zizo_MediaContent");
}

// Both quotes, '&' and '>' in the folder name: the enclosing quote, '&' and '>' are written as
// numeric character references in the target, and '<' doubled in the text.
TEST_F(SaveJobTest, DestinationWithBothQuotesStaysOneLinkTarget) {
  AddRepairedRow("/in/a.zizo", {{"a.xml", "a"}});
  // The folder name holds an apostrophe, double quotes, an ampersand and angle brackets.
  const std::string typed = (out_.path() / "John's \"best\" & <new> decks").string();
  std::filesystem::create_directory(typed);
  view_.destination = typed;
  Save();
  EXPECT_TRUE(std::filesystem::exists(typed + "/VORNEX_a.zizo"));
  const std::string base = out_.path().string();
  // The href is double-quoted. In the target, the double quotes, '&' and '>' become numeric
  // references while '<' stays as it is; in the link text only '<' changes, to '<<'.
  EXPECT_EQ(view_.boxes.back().text,
            "File(s) saving process has been completed.Saved file(s) location is:<br><a href=\"" +
                base + "/John's &#34;best&#34; &#38; <new&#62; decks\">" + base +
                "/John's \"best\" & <<new> decks</a>");
}

TEST_F(SaveJobTest, DestinationWithAnApostropheStaysOneLinkTarget) {
  AddRepairedRow("/in/a.zizo", {{"a.xml", "a"}});
  const std::string typed = (out_.path() / "John's decks").string();
  std::filesystem::create_directory(typed);
  view_.destination = typed;
  Save();
  EXPECT_TRUE(std::filesystem::exists(typed + "/VORNEX_a.zizo"));
  // With only an apostrophe, the double-quoted href and the link text both keep the folder as
  // typed.
  EXPECT_EQ(view_.boxes.back().text,
            "File(s) saving process has been completed.Saved file(s) location is:<br><a href=\"" +
                typed + "\">" + typed + "</a>");
}

}  // namespace
}  // namespace zizo::testing

namespace zizo::testing {
namespace {

TEST_F(SaveJobTest, PackagesAndPicturesTakeTheModeTheUmaskLeaves) {
  AddRepairedRow("/in/a.zizo", with_picture_);
  view_.destination = out_.path().string();
  view_.checked = true;
  // A umask of 002 takes 0666 to 0664. The previous mask is restored right after the save.
  const mode_t previous = ::umask(002);
  Save();
  ::umask(previous);
  struct stat st {};
  ASSERT_EQ(::stat((out_ / "VORNEX_a.zizo").c_str(), &st), 0);
  // The package gets 0664, and so does the copied picture below.
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  ASSERT_EQ(::stat((out_ / "a.zizo_MediaContent/image1.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
}

}  // namespace
}  // namespace zizo::testing

namespace zizo::testing {
namespace {

// What a save could not write is said in red with the reason, the row is not "done", and the
// closing message says what was lost.
class SaveFailureTest : public SaveJobTest {
 protected:
  void SetUp() override {
    // Each row's report of whether it was saved whole is recorded.
    params_.on_saved = [this](const std::string& path, bool whole) {
      saved_.emplace_back(path, whole);
    };
    view_.destination = out_.path().string();
  }
  std::vector<std::pair<std::string, bool>> saved_;
};

TEST_F(SaveFailureTest, PackageTheDestinationCannotHoldIsFailedWithTheReason) {
  // 60000 bytes that do not compress, so the package cannot get under the 20000-byte limit.
  const std::string noise = Incompressible(60000, 7);
  AddRepairedRow("/in/a.zizo", {{"ppt/embeddings/blob.bin", noise}});
  WriteFile(out_ / "VORNEX_a.zizo", "an earlier package");
  // Replace is chosen for the earlier package in the way.
  params_.on_existing = ExistingAnswer::Replace;
  {
    FileSizeLimit limit(20000);  // as a full disk would stop it
    Save();
  }
  const std::string package = out_.path().string() + "/VORNEX_a.zizo";
  EXPECT_TRUE(view_.HasLine(
      {"/in/a.zizo package " + package + " could not be written: File too large....\r\n", kRed}));
  EXPECT_TRUE(view_.HasLine({"/in/a.zizo saving of file failed....\r\n", kRed}));
  EXPECT_EQ(saved_, (std::vector<std::pair<std::string, bool>>{{"/in/a.zizo", false}}));
  // Even so, the earlier package is left as it was when the new one cannot be written.
  EXPECT_EQ(ReadFile(package), "an earlier package");
  // The closing box names the file and the system's reason.
  EXPECT_NE(view_.boxes.back().text.find("/in/a.zizo: File too large<br>"), std::string::npos)
      << view_.boxes.back().text;
}

TEST_F(SaveFailureTest, PartWithANameNoPackageHoldsIsLeftOutAndTheRowIncomplete) {
  // The name is 200 + 1 + 100 + 4 = 305 bytes.
  const std::string too_long = std::string(200, 'a') + "/" + std::string(100, 'b') + ".xml";
  AddRepairedRow("/in/a.zizo", {{"ppt/presentation.xml", "<p/>"}, {too_long, "x"}});
  Save();
  EXPECT_TRUE(view_.HasLine({"/in/a.zizo part " + too_long +
                                 " is left out of the package: its name is longer than a "
                                 "package can hold....\r\n",
                             kRed}));
  EXPECT_TRUE(view_.HasLine({"/in/a.zizo saving of file is incomplete....\r\n", kRed}));
  // The other parts are still packed, and the row is reported not whole.
  EXPECT_EQ(ReadZipParts(ReadFile(out_ / "VORNEX_a.zizo")).count("ppt/presentation.xml"), 1u);
  EXPECT_EQ(saved_, (std::vector<std::pair<std::string, bool>>{{"/in/a.zizo", false}}));
}

TEST_F(SaveFailureTest, PlantedLinkForTheMediaFolderIsNeverFollowed) {
  TempDir elsewhere;
  AddRepairedRow("/in/a.zizo", with_picture_);
  // A symbolic link is planted where the media folder goes, pointing at another folder.
  fs::create_directory_symlink(elsewhere.path(), out_ / "a.zizo_MediaContent");
  view_.checked = true;
  Save();
  EXPECT_TRUE(fs::is_empty(elsewhere.path())) << "nothing is written through the link";
  EXPECT_TRUE(view_.HasLine({"/in/a.zizo Media extraction failed: " + out_.path().string() +
                                 "/a.zizo_MediaContent: it is a symbolic link, which is never "
                                 "followed....\r\n",
                             kRed}));
  EXPECT_TRUE(view_.HasLine({"/in/a.zizo saving of file is incomplete....\r\n", kRed}));
  // The media failure makes the row incomplete, but the package is still written.
  EXPECT_TRUE(fs::exists(out_ / "VORNEX_a.zizo")) << "the package itself is saved";
  EXPECT_EQ(saved_, (std::vector<std::pair<std::string, bool>>{{"/in/a.zizo", false}}));
}

TEST_F(SaveFailureTest, PictureThatCannotBeCopiedMakesTheMediaIncomplete) {
  AddRepairedRow("/in/a.zizo", {{"ppt/media/image1.png", "1"}, {"ppt/media/image2.png", "2"}});
  // A folder sits where image1.png would be copied, so that copy fails with the system's reason.
  fs::create_directories(out_ / "a.zizo_MediaContent/image1.png/in-the-way");
  view_.checked = true;
  Save();
  EXPECT_TRUE(
      view_.HasLine({"/in/a.zizo picture ppt/media/image1.png could not be copied: Is a "
                     "directory....\r\n",
                     kRed}));
  EXPECT_TRUE(view_.HasLine({"/in/a.zizo Media extraction is incomplete....\r\n", kRed}));
  EXPECT_FALSE(view_.HasLine({"/in/a.zizo Media extraction is done....\r\n", kBlack}));
  // The next picture is still copied.
  EXPECT_EQ(ReadFile(out_ / "a.zizo_MediaContent/image2.png"), "2");
  EXPECT_EQ(saved_, (std::vector<std::pair<std::string, bool>>{{"/in/a.zizo", false}}));
}

TEST_F(SaveFailureTest, InputOfTheListIsNeverReplaced) {
  const std::string input_a = out_.path().string() + "/a.zizo";
  // Both inputs are in the destination, and the second already has the name the first one's
  // package would get.
  const std::string input_b = out_.path().string() + "/VORNEX_a.zizo";
  WriteFile(input_a, "input a");
  WriteFile(input_b, "input b");
  AddRepairedRow(input_a, {{"a.xml", "a"}});
  AddRepairedRow(input_b, {{"b.xml", "b"}});
  Save();
  // The input holding that name is never overwritten.
  EXPECT_EQ(ReadFile(input_b), "input b");
  // a's package is numbered, and b's package takes the prefix twice.
  EXPECT_EQ(ReadZipParts(ReadFile(out_ / "VORNEX_a (2).zizo")).count("a.xml"), 1u);
  EXPECT_EQ(ReadZipParts(ReadFile(out_ / "VORNEX_VORNEX_a.zizo")).count("b.xml"), 1u);
  EXPECT_TRUE(view_.HasLine({input_a + " is saved as VORNEX_a (2).zizo, as VORNEX_a.zizo is a "
                                       "file of the list....\r\n",
                             kBlack}));
  EXPECT_EQ(saved_, (std::vector<std::pair<std::string, bool>>{{input_a, true}, {input_b, true}}));
}

TEST(NumberedNameTest, NumberGoesBeforeTheExtension) {
  EXPECT_EQ(NumberedName("deck.zizo", 2), "deck (2).zizo");
  // Only the last extension counts.
  EXPECT_EQ(NumberedName("deck.v2.zizo", 3), "deck.v2 (3).zizo");
  EXPECT_EQ(NumberedName("deck", 2), "deck (2)");
  // A name that starts with a dot has no extension, so the number goes at the end.
  EXPECT_EQ(NumberedName(".zizo", 2), ".zizo (2)");
}

// A file already in the destination under the name a package gets (a copy saved before, which
// its user may have edited) is replaced only when the user says so.
TEST_F(SaveJobTest, ExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  const struct {
    const char* name;
    // Each answer is given with a flag that, when true, applies it to every later file without
    // asking.
    std::vector<ExistingChoice> answers;
    // What each of a.zizo's and b.zizo's earlier copies holds after the save, and the files
    // made beside them.
    std::string a_after, b_after;
    std::vector<std::string> numbered;
    size_t asked;
  } cases[] = {
      {"replace",
       {{ExistingAnswer::Replace, false}, {ExistingAnswer::Replace, false}},
       "",
       "",
       {},
       2},
      {"keep both",
       {{ExistingAnswer::KeepBoth, false}, {ExistingAnswer::KeepBoth, false}},
       "edited a",
       "edited b",
       {"VORNEX_a (2).zizo", "VORNEX_b (2).zizo"},
       2},
      {"cancel",
       {{ExistingAnswer::Skip, false}, {ExistingAnswer::Skip, false}},
       "edited a",
       "edited b",
       {},
       2},
      {"keep both for all",
       {{ExistingAnswer::KeepBoth, true}},
       "edited a",
       "edited b",
       {"VORNEX_a (2).zizo", "VORNEX_b (2).zizo"},
       1},
      {"replace once, then cancel for all",
       {{ExistingAnswer::Replace, false}, {ExistingAnswer::Skip, true}},
       "",
       "edited b",
       {},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir out;
    // Each case starts with a fresh view and destination, so its rows are again 0 and 1.
    view_ = RecordingView();
    AddRepairedRow("/in/a.zizo", without_picture_);
    AddRepairedRow("/in/b.zizo", without_picture_);
    view_.destination = out.path().string();
    // The answers are handed out in order, one for each file already there.
    view_.existing_answers.assign(c.answers.begin(), c.answers.end());
    WriteFile(out / "VORNEX_a.zizo", "edited a");
    WriteFile(out / "VORNEX_b.zizo", "edited b");
    Save();
    // An answer given for all ends the questions, so "keep both for all" is asked only once.
    EXPECT_EQ(view_.existing_asked.size(), c.asked);
    for (const auto& [file, after] :
         {std::pair{"VORNEX_a.zizo", c.a_after}, std::pair{"VORNEX_b.zizo", c.b_after}}) {
      const std::string now = ReadFile(out / file);
      if (after.empty()) {
        EXPECT_EQ(ReadZipParts(now).count("ppt/presentation.xml"), 1u) << file << " replaced";
      } else {
        EXPECT_EQ(now, after) << file << " kept";
      }
    }
    for (const std::string& numbered : c.numbered) {
      EXPECT_EQ(ReadZipParts(ReadFile(out / numbered)).count("ppt/presentation.xml"), 1u)
          << numbered;
    }
    // Where no numbered copies are expected, none may exist.
    if (c.numbered.empty()) {
      EXPECT_FALSE(fs::exists(out / "VORNEX_a (2).zizo"));
    }
  }
  // A file kept and not saved is said, and the closing box says which and why.
  EXPECT_TRUE(
      view_.HasLine({"/in/b.zizo is not saved: VORNEX_b.zizo is in the folder already "
                     "and is kept....\r\n",
                     kRed}));
  EXPECT_NE(view_.boxes.back().text.find("/in/b.zizo: not saved, as VORNEX_b.zizo was in the "
                                         "folder and is kept"),
            std::string::npos)
      << view_.boxes.back().text;
}

// The repair's record stays in the log; the save's lines follow it. A deck that lost parts
// gets its outcome beside its package, one that did not gets none.
TEST_F(SaveJobTest, LogStaysAndTheOutcomeGoesBesideAPackageThatLostParts) {
  AddRepairedRow("/in/a.zizo", without_picture_);
  AddRepairedRow("/in/b.zizo", without_picture_);
  // The outcome file is written only for a.zizo.
  WriteFile(OutcomeFilePath(view_.rows[0].work_folder), "Slide 2 is empty.\n");
  view_.destination = out_.path().string();
  // The log already holds a repair line from before the save.
  view_.log.push_back({"/in/a.zizo  Repaired....\r\n", kGreen});
  Save();
  EXPECT_EQ(view_.log.front().text, "/in/a.zizo  Repaired....\r\n") << "the log is not emptied";
  // The save never resets the log text.
  EXPECT_TRUE(view_.CallsStartingWith("SetLogText").empty());
  // The outcome is copied beside the package under the package's name plus .txt.
  EXPECT_EQ(ReadFile(out_ / "VORNEX_a.zizo.txt"), "Slide 2 is empty.\n");
  EXPECT_FALSE(fs::exists(out_ / "VORNEX_b.zizo.txt"));
  EXPECT_TRUE(
      view_.HasLine({"/in/a.zizo what was lost is written in VORNEX_a.zizo.txt....\r\n", kBlack}));
}

// A file's name of 243 bytes or more would be no file name with "VORNEX_" before it: the saved
// name keeps the extension and loses the end of the rest, and the log says the name it got.
TEST_F(SaveJobTest, NameTooLongForTheFileSystemIsShortenedAndSaid) {
  // The stem is 200 + 30 + 2 + 14 = 246 bytes, so with .zizo the name is 251, and with the 7-byte
  // prefix it would be 258, past 255.
  const std::string stem =
      std::string(200, 'a') + std::string(30, 'b') + "\xC3\xA9" + "cccccccccccccc";
  AddRepairedRow("/in/" + stem + ".zizo", with_picture_);
  AddRepairedRow("/in2/" + stem + ".zizo", with_picture_);  // the same name: numbered
  WriteFile(OutcomeFilePath(view_.rows[0].work_folder), "lost\n");
  view_.destination = out_.path().string();
  view_.checked = true;
  Save();
  std::vector<std::string> saved;
  for (const auto& entry : fs::directory_iterator(out_.path()))
    saved.push_back(entry.path().filename().string());
  std::sort(saved.begin(), saved.end());
  // The five entries are two packages, two media folders and one outcome text.
  ASSERT_EQ(saved.size(), 5u) << ::testing::PrintToString(saved);  // 2 packages, 2 media, 1 text
  for (const std::string& name : saved) {
    EXPECT_LE(name.size(), 255u) << name;
  }
  const std::string first = FittingName(stem + ".zizo");
  EXPECT_EQ(first.substr(first.size() - 5), ".zizo");
  EXPECT_TRUE(fs::exists(out_ / ("VORNEX_" + first)));
  EXPECT_TRUE(fs::exists(out_ / ("VORNEX_" + first + ".txt")));
  EXPECT_TRUE(fs::is_directory(out_ / (first + "_MediaContent")));
  EXPECT_TRUE(view_.HasLine({"/in/" + stem + ".zizo is saved as VORNEX_" + first +
                                 ": its whole name is longer than a file name may be....\r\n",
                             kBlack}));
  // The second row with the same long name is still saved.
  EXPECT_TRUE(view_.HasLine({"/in2/" + stem + ".zizo saving of file done....\r\n", kGreen}));
  // Cut before a character, never inside it.
  for (size_t length : {240u, 236u, 233u, 232u, 231u}) {
    const std::string cut = FittingName(stem + ".zizo", 242 - length);
    EXPECT_NE(static_cast<unsigned char>(cut[cut.size() - 6]) & 0xC0, 0xC0u) << length;
  }
}

}  // namespace
}  // namespace zizo::testing
