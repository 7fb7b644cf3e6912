// The workspace: entry paths stay inside the work folder, the extraction loop drives the file
// bar, and deletion leaves nothing behind.
#include "workspace/workspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "jobs/entry_extraction.h"
#include "jobs/work_root.h"
#include "support/files.h"
#include "support/recording_view.h"
#include "support/zip_builder.h"
#include "workspace/content_types.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// The work root is the scoped temporary folder joined with "ptmTmp", and naming it creates
// nothing; a work folder is the root, the input's file name alone and the index, so
// "/home/u/Decks/plan.zizo" with 2 gives "plan.zizo2", and a trailing slash on the root is not
// doubled.
TEST(WorkspaceTest, WorkRootAndWorkFolderNames) {
  TempDir tmp;
  ScopedTmpDir scoped(tmp.path());
  EXPECT_EQ(WorkRootPath(), (tmp.path() / "ptmTmp").string());
  EXPECT_FALSE(fs::exists(WorkRootPath())) << "naming creates nothing";
  EXPECT_EQ(WorkFolderPath("/r/ptmTmp", "/home/u/Decks/plan.zizo", 2), "/r/ptmTmp/plan.zizo2");
  EXPECT_EQ(WorkFolderPath("/r/ptmTmp/", "/x/plan.zizo", 10), "/r/ptmTmp/plan.zizo10");
}

// Each name is written with backslashes as in the input: separators become slashes, colons are
// dropped, a leading separator and every ".." segment are removed, so "..\\..\\..\\escape.xml"
// lands at the top as escape.xml and "a\\..\\..\\b.xml" as a/b.xml.
TEST(WorkspaceTest, EntryPathsStayInsideTheWorkFolder) {
  TempDir work;
  RecordingView view;
  const std::string base = work.path().string() + "/";
  struct Case {
    std::string name;
    // An empty expectation means the entry names a folder or nothing, such as "folder\\" or
    // "x\\..", and gets no file path.
    std::string expected;  // relative to base; empty: no file
  } cases[] = {
      {"ppt\\slides\\slide1.xml", "ppt/slides/slide1.xml"},
      {"C:\\x.xml", "C/x.xml"},
      {"\\abs\\x.xml", "abs/x.xml"},
      {"..\\..\\..\\escape.xml", "escape.xml"},
      {"a\\..\\..\\b.xml", "a/b.xml"},
      {"top.xml", "top.xml"},
      {"folder\\", ""},
      {"x\\..", ""},
      {"a:b:c.xml", "abc.xml"},
  };
  for (const Case& c : cases) {
    const EntryPath entry = PrepareEntryPath(base, c.name);
    EXPECT_TRUE(entry.folder_errors.empty()) << c.name;
    const std::string& path = entry.path;
    EXPECT_EQ(path, c.expected.empty() ? "" : base + c.expected) << c.name;
    if (!path.empty()) {
      // Preparing a path also makes its parent folders, so a writer can open the file at once.
      EXPECT_TRUE(fs::is_directory(fs::path(path).parent_path())) << c.name;
    }
  }
  // "folder\\" gives no file path, yet its folder is still made.
  EXPECT_TRUE(fs::is_directory(work.path() / "folder"));
}

// A 300-character folder name is longer than a file system's name limit, so making it fails with
// ENAMETOOLONG; the error is kept in folder_errors and the joined path is still returned.
TEST(WorkspaceTest, FolderThatCannotBeMadeIsNotedAndTheRestGoesOn) {
  TempDir work;
  std::string too_long(300, 'd');
  const EntryPath entry = PrepareEntryPath(work.path().string(), too_long + "\\sub\\x.xml");
  ASSERT_GE(entry.folder_errors.size(), 1u);
  EXPECT_EQ(entry.folder_errors[0], ENAMETOOLONG);
  EXPECT_EQ(entry.path, work.path().string() + "/" + too_long + "/sub/x.xml");
}

TEST(WorkspaceTest, PartTheFileSystemCannotHoldIsAFailureOfTheMachine) {
  TempDir tmp;
  ScopedTmpDir scoped(tmp.path());
  TempDir work;
  ZipBuilder zip;
  zip.Add("ppt/media/image1.png", std::string(50000, 'p'), Method::Stored)
      .Add(std::string(300, 'd') + "/x.xml", "a name no file system holds")
      .Add("ppt/slides/slide1.xml", "kept");
  WriteFile(work / "in.zizo", zip.LocalPart());
  RecordingView view;
  for (const auto& w : zip.Entries()) {
    std::string name = w.name;
    std::replace(name.begin(), name.end(), '/', '\\');
    SalvagedEntry entry{w.data_size, w.data.size(), name, w.data_offset};
    // An entry whose two sizes match is taken as stored (0), any other as deflated (8).
    entry.method = w.data_size == w.data.size() ? 0 : 8;
    view.entries.Append(name, entry);
  }
  const std::string folder = work / "in.zizo0";
  fs::create_directory(folder);
  std::vector<PartFailure> failures;
  {
    // The limit of 20000 bytes holds only inside this block, so the 50000-byte stored picture
    // fails with EFBIG while the small slide is written.
    FileSizeLimit limit(20000);
    failures = ExtractAllEntries(view, folder, work / "in.zizo");
  }
  ASSERT_EQ(failures.size(), 1u) << "the name the file system refuses is the input's damage";
  EXPECT_EQ(failures[0].entryName, "ppt\\media\\image1.png");
  EXPECT_EQ(failures[0].error, EFBIG);
  EXPECT_EQ(ReadFile(folder + "/ppt/slides/slide1.xml"), "kept");
  // A write cut short by the limit leaves no file behind.
  EXPECT_FALSE(fs::exists(folder + "/ppt/media/image1.png")) << "no part written short";
  EXPECT_TRUE(view.boxes.empty()) << "the job reports it, once";
}

// Three entries, one climbing out with "../..", and no [Content_Types].xml, so the template is
// written in its place.
TEST(WorkspaceTest, ExtractAllEntriesFillsTheFolderAndDrivesTheFileBar) {
  TempDir tmp;
  ScopedTmpDir scoped(tmp.path());
  TempDir work;
  ZipBuilder zip;
  zip.Add("ppt/slides/slide1.xml", std::string(1000, 's'))
      .Add("docProps/thumbnail.jpeg", "jpeg bytes", Method::Stored)
      .Add("../../outside.xml", "kept inside");
  WriteFile(work / "in.zizo", zip.LocalPart());
  RecordingView view;
  for (const auto& w : zip.Entries()) {
    std::string name = w.name;
    std::replace(name.begin(), name.end(), '/', '\\');
    view.entries.Append(name, {static_cast<uint32_t>(w.data_size),
                               static_cast<uint32_t>(w.data.size()), name, w.data_offset});
  }
  const std::string folder = work / "in.zizo0";
  fs::create_directory(folder);
  ExtractAllEntries(view, folder, work / "in.zizo");

  auto tree = ReadTree(folder);
  std::map<std::string, std::string> expected = {
      {"ppt/slides/slide1.xml", std::string(1000, 's')},
      {"docProps/thumbnail.jpeg", "jpeg bytes"},
      {"outside.xml", "kept inside"},
      {"[Content_Types].xml", std::string(ContentTypesTemplate())},
  };
  EXPECT_EQ(tree, expected);
  // The bar is reset, given the entry count 3, set to 0, then moves through each entry's index and
  // ends at the count.
  std::vector<std::string> bar = {"ResetEstimate File", "SetRange File 3", "SetPos File 0",
                                  "SetPos File 0",      "SetPos File 1",   "SetPos File 2",
                                  "SetPos File 3"};
  EXPECT_EQ(view.calls, bar);
  // Extraction leaves no file named with "OPC" in the temporary folder.
  EXPECT_EQ(CountFilesWithPrefix(tmp.path(), "OPC"), 0);
}

// With no entries the folder holds the template alone and the bar's range is 0.
TEST(WorkspaceTest, FileWithNoEntriesGetsOnlyTheTemplate) {
  TempDir work;
  RecordingView view;
  ExtractAllEntries(view, work.path().string(), work / "whatever.zizo");
  auto tree = ReadTree(work.path());
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree["[Content_Types].xml"].size(), kContentTypesTemplateSize);
  EXPECT_EQ(view.CallsStartingWith("SetRange"), std::vector<std::string>{"SetRange File 0"});
}

// The range is passed in sixteen bits, so 65546 entries give 65546 - 65536 = 10, while the last
// position still carries the full count 65546.
TEST(WorkspaceTest, RangeTravelsAsSixteenBits) {
  RecordingView view;
  TempDir work;
  for (int i = 0; i < 65536 + 10; ++i)
    view.entries.Append("e", {0, 0, "e", 0});
  ExtractAllEntries(view, work.path().string(), work / "none.zizo");
  EXPECT_EQ(view.CallsStartingWith("SetRange"), std::vector<std::string>{"SetRange File 10"});
  EXPECT_EQ(view.calls.back(), "SetPos File 65546");
}

TEST(WorkspaceTest, DeleteWorkRootEmptiesPreviewFirstAndRefusesLinks) {
  TempDir tmp;
  fs::create_directories(tmp.path() / "ptmTmp/a.zizo0/ppt");
  WriteFile(tmp.path() / "ptmTmp/a.zizo0/ppt/x.xml", "x");
  RecordingView view;
  // Deleting sends one SetPreview call with 6 and empty text, then removes the whole tree.
  DeleteWorkRoot(view, (tmp.path() / "ptmTmp").string());
  EXPECT_FALSE(fs::exists(tmp.path() / "ptmTmp"));
  EXPECT_EQ(view.calls, std::vector<std::string>{"SetPreview 6 "});

  fs::create_directories(tmp.path() / "elsewhere");
  WriteFile(tmp.path() / "elsewhere/keep.txt", "keep");
  // With the root a link to another folder, the link is not followed: the target's file stays and
  // the link itself remains.
  fs::create_directory_symlink(tmp.path() / "elsewhere", tmp.path() / "ptmTmp");
  RecordingView second;
  DeleteWorkRoot(second, (tmp.path() / "ptmTmp").string());
  EXPECT_TRUE(fs::exists(tmp.path() / "elsewhere/keep.txt"));
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "ptmTmp"));

  // A folder that does not exist is passed over with no error.
  DeleteFolderContents((tmp.path() / "missing").string());  // nothing happens
}

}  // namespace
}  // namespace zizo::testing
