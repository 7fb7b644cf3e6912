// Run folders: each run locks its own, and a later run removes only those of runs that are
// gone.
#include "cli/run_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/files.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// Makes `name` below `parent` with a file in it, last changed `age` ago.
fs::path OldFolder(const fs::path& parent, const std::string& name, std::chrono::seconds age) {
  // The folder's time is set last, because writing the file inside it changes that time.
  const fs::path folder = parent / name;
  fs::create_directories(folder / "ptmTmp");
  WriteFile(folder / "ptmTmp/part.xml", "x");
  fs::last_write_time(folder, fs::file_time_type::clock::now() - age);
  return folder;
}

// There are five folders: killed is old and unlocked, live is locked, kept holds a .kept mark,
// young is fresh, and other lacks the run prefix.
TEST(RunFolderTest, OnlyFoldersOfRunsThatAreGoneAreRemoved) {
  TempDir tmp;
  using std::chrono::seconds;
  const fs::path killed = OldFolder(tmp.path(), "zizo-repair-killed", seconds(600));
  const fs::path live = OldFolder(tmp.path(), "zizo-repair-live", seconds(600));
  const fs::path kept = OldFolder(tmp.path(), "zizo-repair-kept", seconds(600));
  const fs::path young = OldFolder(tmp.path(), "zizo-repair-young", seconds(0));
  const fs::path other = OldFolder(tmp.path(), "someone-else", seconds(600));
  WriteFile(kept / ".kept", "");
  // Writing .kept changed the folder's time, so it is aged again.
  fs::last_write_time(kept, fs::file_time_type::clock::now() - seconds(600));
  // The lock is held through this open descriptor, the way a running tool holds its own folder.
  const int live_lock = ::open(live.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(live_lock, LOCK_EX), 0);

  // The return value is the number of folders removed; only killed qualifies, so 1.
  EXPECT_EQ(RemoveAbandonedRunFolders(tmp.path()), 1);
  ::close(live_lock);
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(live / "ptmTmp/part.xml")) << "a live run keeps its work";
  EXPECT_TRUE(fs::exists(kept / "ptmTmp/part.xml")) << "kept on purpose";
  EXPECT_TRUE(fs::exists(young)) << "may not be locked yet";
  EXPECT_TRUE(fs::exists(other));
}

TEST(RunFolderTest, NewFolderIsLockedUntilRemoved) {
  TempDir tmp;
  std::string error;
  std::unique_ptr<RunFolder> folder = RunFolder::Create(tmp.path(), error);
  ASSERT_TRUE(folder) << error;
  // rfind with position 0 checks that the name starts with the prefix.
  EXPECT_EQ(fs::path(folder->Path()).filename().string().rfind("zizo-repair-", 0), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(folder->Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The folder is aged an hour, so only its lock keeps it from removal.
  fs::last_write_time(folder->Path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_EQ(RemoveAbandonedRunFolders(tmp.path()), 0) << "its own run holds it";
  WriteFile(fs::path(folder->Path()) / "left.xml", "x");
  // Remove deletes the folder together with the file left in it, leaving tmp empty.
  folder->Remove();
  EXPECT_TRUE(fs::is_empty(tmp.path()));

  // On failure, Create returns null and puts the system error's text in error.
  EXPECT_FALSE(RunFolder::Create(tmp.path() / "missing", error));
  EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
}  // namespace zizo::testing
