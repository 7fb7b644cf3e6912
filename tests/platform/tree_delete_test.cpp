// Deleting a folder's contents never follows a symbolic link.
#include "platform/tree_delete.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/private_folder.h"
#include "support/files.h"

namespace zizo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteFile;

TEST(TreeDeleteTest, EmptiesNestedFoldersButKeepsTheFolder) {
  TempDir dir;
  fs::create_directories(dir.path() / "work/a/b/c");
  WriteFile(dir.path() / "work/a/b/c/x.xml", "x");
  WriteFile(dir.path() / "work/top.xml", "t");
  // Removes everything below work, however deep, while work itself stays as an empty folder.
  DeleteTreeContents(dir.path() / "work");
  EXPECT_TRUE(fs::is_directory(dir.path() / "work"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "work"));
  // RemoveEmptyFolder returns true once the folder is gone.
  EXPECT_TRUE(RemoveEmptyFolder(dir.path() / "work"));
  EXPECT_FALSE(fs::exists(dir.path() / "work"));
}

TEST(TreeDeleteTest, LinksInsideAreRemovedNotFollowed) {
  TempDir dir;
  fs::create_directories(dir.path() / "precious");
  WriteFile(dir.path() / "precious/keep.txt", "keep");
  fs::create_directories(dir.path() / "work");
  // One link to a folder and one to a file: each is removed as a link, and its target outside work
  // survives.
  fs::create_directory_symlink(dir.path() / "precious", dir.path() / "work/link");
  fs::create_symlink(dir.path() / "precious/keep.txt", dir.path() / "work/file-link");
  DeleteTreeContents(dir.path() / "work");
  EXPECT_TRUE(fs::is_empty(dir.path() / "work"));
  EXPECT_TRUE(fs::exists(dir.path() / "precious/keep.txt"));
}

TEST(TreeDeleteTest, FolderThatIsALinkIsLeftAlone) {
  TempDir dir;
  fs::create_directories(dir.path() / "precious");
  WriteFile(dir.path() / "precious/keep.txt", "keep");
  fs::create_directory_symlink(dir.path() / "precious", dir.path() / "root");
  // When the folder named is itself a link, nothing is deleted through it and RemoveEmptyFolder
  // refuses it.
  DeleteTreeContents(dir.path() / "root");
  EXPECT_FALSE(RemoveEmptyFolder(dir.path() / "root"));
  EXPECT_TRUE(fs::exists(dir.path() / "precious/keep.txt"));
  DeleteTreeContents(dir.path() / "missing");  // nothing to do, no failure
}

TEST(PrivateFolderTest, CreatesOwnerOnlyFolderAndRefusesLinks) {
  TempDir dir;
  // EnsurePrivateFolder returns an error code, so false means success; the new folder gets owner
  // read, write and search only.
  EXPECT_FALSE(EnsurePrivateFolder(dir.path() / "root"));
  EXPECT_EQ(fs::status(dir.path() / "root").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_FALSE(EnsurePrivateFolder(dir.path() / "root")) << "an existing folder of ours is fine";
  EXPECT_TRUE(IsOwnFolder(dir.path() / "root"));

  fs::create_directory_symlink(dir.path() / "root", dir.path() / "link");
  // A link to our own folder is refused with ELOOP and IsOwnFolder rejects it too; a plain file
  // gets ENOTDIR.
  EXPECT_EQ(EnsurePrivateFolder(dir.path() / "link").value(), ELOOP);
  EXPECT_FALSE(IsOwnFolder(dir.path() / "link"));
  WriteFile(dir.path() / "file", "");
  EXPECT_EQ(EnsurePrivateFolder(dir.path() / "file").value(), ENOTDIR);
}

}  // namespace
}  // namespace zizo
