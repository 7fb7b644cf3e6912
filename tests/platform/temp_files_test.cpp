// Scratch files: "OPC" + hexadecimal digits + ".tmp", always new, private to the user.
#include "platform/temp_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "support/files.h"

namespace zizo {
namespace {

using testing::TempDir;

// Two calls in one folder must give different names, each an empty file that only its owner may
// read and write, named with upper-case hex digits.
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
  // TempFolder follows TMPDIR, which ScopedTmpDir points at dir for this scope.
  EXPECT_EQ(TempFolder(), dir.path());
}

}  // namespace
}  // namespace zizo
