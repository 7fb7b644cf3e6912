// Scratch files: "OPC" + hexadecimal digits + ".tmp", always new, private to the user.
#include "platform/temp_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "support/files.h"

namespace zizo {
namespace {

using testing::TempDir;

TEST(TempFilesTest, OpcFilesAreNewPrivateAndNamedAsExpected) {
  TempDir dir;
  std::error_code error;
  auto first = CreateOpcTempFile(dir.path(), error);
  auto second = CreateOpcTempFile(dir.path(), error);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->path, second->path);
  EXPECT_TRUE(std::regex_match(first->path.filename().string(), std::regex("OPC[0-9A-F]+\\.tmp")));
  EXPECT_EQ(first->path.parent_path(), dir.path());
  struct stat st {};
  ASSERT_EQ(::stat(first->path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
}

TEST(TempFilesTest, TempFolderFollowsTmpdir) {
  TempDir dir;
  testing::ScopedTmpDir scoped(dir.path());
  EXPECT_EQ(TempFolder(), dir.path());
}

TEST(TempFilesTest, FileBesideAppearsUnderItsNameOnlyWhenCommitted) {
  TempDir dir;
  std::error_code error;
  auto temp = CreateTempBeside(dir.path() / "part.xml", error);
  ASSERT_TRUE(temp);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "part.xml"));
  ASSERT_TRUE(CommitTempFile(*temp, dir.path() / "part.xml"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "part.xml"));

  auto dropped = CreateTempBeside(dir.path() / "other.xml", error);
  ASSERT_TRUE(dropped);
  DiscardTempFile(*dropped);
  EXPECT_EQ(testing::CountFilesWithPrefix(dir.path(), ".zizo"), 0);
}

}  // namespace
}  // namespace zizo
