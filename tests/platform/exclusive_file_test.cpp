// Exclusive read-only open: refusals carry the OS reason, a lock held elsewhere refuses.
#include "platform/exclusive_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/os_error.h"
#include "support/files.h"

namespace zizo {
namespace {

using testing::TempDir;
using testing::WriteFile;

TEST(ExclusiveFileTest, OpensRegularFileAndReportsSize) {
  TempDir dir;
  WriteFile(dir / "a.zizo", "hello");
  ExclusiveFile file;
  std::error_code error;
  ASSERT_TRUE(file.Open(dir / "a.zizo", error)) << error.message();
  EXPECT_EQ(file.Size(), 5u);
}

// Each case uses a fresh object and checks that it stays closed after the refusal; a FIFO is not a
// regular file and is reported as EINVAL.
TEST(ExclusiveFileTest, RefusalsCarryTheOsReason) {
  TempDir dir;
  ::mkfifo((dir / "pipe").c_str(), 0600);
  struct Case {
    std::string path;
    int expected;
  } cases[] = {
      {dir / "missing.zizo", ENOENT},
      {dir.path().string(), EISDIR},
      {dir / "pipe", EINVAL},  // must not hang waiting for a writer
  };
  for (const Case& c : cases) {
    ExclusiveFile file;
    std::error_code error;
    EXPECT_FALSE(file.Open(c.path, error)) << c.path;
    EXPECT_EQ(error.value(), c.expected) << c.path;
    EXPECT_FALSE(file.IsOpen());
  }
  // OsErrorText is expected to give the system's wording for the code.
  EXPECT_EQ(OsErrorText(ENOENT), "No such file or directory");
}

TEST(ExclusiveFileTest, FileLockedByAnotherProcessIsRefused) {
  TempDir dir;
  WriteFile(dir / "held.zizo", "data");
  // The pipe makes the parent wait until the child holds the lock; without it Open could run
  // before flock and succeed.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  // The child takes an exclusive flock, signals, then sleeps in pause until it is killed.
  if (child == 0) {
    int fd = ::open((dir / "held.zizo").c_str(), O_RDONLY);
    ::flock(fd, LOCK_EX);
    char byte = 1;
    (void)!::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);

  ExclusiveFile file;
  std::error_code error;
  EXPECT_FALSE(file.Open(dir / "held.zizo", error));
  // EWOULDBLOCK shows that Open tries the lock without waiting rather than blocking behind the
  // holder.
  EXPECT_EQ(error.value(), EWOULDBLOCK);

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // Killing the child closes its descriptor, which frees the flock; the same ExclusiveFile is
  // reused after its failed Open.
  EXPECT_TRUE(file.Open(dir / "held.zizo", error)) << "lock released with its holder";
}

TEST(ExclusiveFileTest, UnreadableFileIsRefused) {
  // The folder is opened to others so the child below can reach the file; mode 0 then takes every
  // permission bit off the file.
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  WriteFile(dir / "secret.zizo", "data");
  ::chmod((dir / "secret.zizo").c_str(), 0);
  auto open_error = [&] {
    ExclusiveFile file;
    std::error_code error;
    return file.Open(dir / "secret.zizo", error) ? 0 : error.value();
  };
  // Root is not stopped by permission bits, so only an ordinary user sees EACCES directly.
  if (::geteuid() != 0) {
    EXPECT_EQ(open_error(), EACCES);
    return;
  }
  // Root reads any file: try as an ordinary user in a child process.
  pid_t child = ::fork();
  if (child == 0) {
    // The group is changed first because once the user id is dropped the process may no longer
    // change it; exit code 2 keeps a failed switch apart from a wrong error (1).
    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
      ::_exit(2);
    ::_exit(open_error() == EACCES ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal fails here instead of being read as an exit code.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "expected EACCES for a file without read permission";
}

}  // namespace
}  // namespace zizo
