// A new file that takes its name only once it is complete: nothing named while it is written,
// nothing left when it is given up, an older file replaced in one step, and the mode the umask
// leaves of 0666.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file_io.h"
#include "support/files.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : previous_(::umask(mask)) {}
  ~UmaskScope() { ::umask(previous_); }

 private:
  mode_t previous_;
};

TEST(AtomicFileTest, NamedOnlyWhenCommittedAndWithTheUmasksMode) {
  TempDir folder;
  UmaskScope mask(027);
  std::error_code error;
  auto file = AtomicFile::Create(folder / "VORNEX_deck.zizo", error);
  ASSERT_TRUE(file) << error.message();
  ASSERT_TRUE(WriteFully(file->Fd(), "package", 7));
  EXPECT_TRUE(fs::is_empty(folder.path())) << "nothing named while it is written";
  ASSERT_TRUE(file->Commit(error)) << error.message();
  EXPECT_EQ(ReadFile(folder / "VORNEX_deck.zizo"), "package");
  struct stat st {};
  ASSERT_EQ(::stat((folder / "VORNEX_deck.zizo").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(AtomicFileTest, GivenUpLeavesNothingAndCommitReplacesAnOlderFile) {
  TempDir folder;
  WriteFile(folder / "deck.zizo", "old");
  std::error_code error;
  {
    auto abandoned = AtomicFile::Create(folder / "deck.zizo", error);
    ASSERT_TRUE(abandoned);
    ASSERT_TRUE(WriteFully(abandoned->Fd(), "half", 4));
  }
  EXPECT_EQ(ReadFile(folder / "deck.zizo"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);

  auto file = AtomicFile::Create(folder / "deck.zizo", error);
  ASSERT_TRUE(file);
  ASSERT_TRUE(WriteFully(file->Fd(), "new", 3));
  ASSERT_TRUE(file->Commit(error));
  EXPECT_EQ(ReadFile(folder / "deck.zizo"), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFileTest, MissingFolderGivesItsReason) {
  TempDir folder;
  std::error_code error;
  EXPECT_FALSE(AtomicFile::Create(folder / "none/deck.zizo", error));
  EXPECT_EQ(error.value(), ENOENT);
}

}  // namespace
}  // namespace zizo::testing
