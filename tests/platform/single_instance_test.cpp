// The single-instance guard across two processes.
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/files.h"

namespace zizo::testing {
namespace {

const char* kGuard = "Global\\{PPTMBRENLREP05CA3573-B449-4e0b-83F5-7FD612E378PPTMBRENLREP}";

TEST(SingleInstanceTest, SecondProcessIsRefusedWhileTheFirstRuns) {
  TempDir tmp;
  // Sends the guard's lock file into tmp, so the prefix check at the end can name its folder.
  ScopedTmpDir scoped(tmp.path());
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  // The child reports over ready whether it got the guard, then holds it until the parent writes
  // to done.
  pid_t first = ::fork();
  if (first == 0) {
    SingleInstance guard(kGuard);
    char byte = guard.AnotherIsRunning() ? 'n' : 'y';
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(done[0], &byte, 1);  // runs until told to end
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'y') << "the first instance runs";
  {
    // The second guard is scoped so it is gone before the first process is told to end.
    SingleInstance second(kGuard);
    EXPECT_TRUE(second.AnotherIsRunning());
  }
  (void)!::write(done[1], "x", 1);
  ::waitpid(first, nullptr, 0);
  // The child left through _exit, which runs no destructors, so the guard was released by its
  // process ending.
  SingleInstance after(kGuard);
  EXPECT_FALSE(after.AnotherIsRunning()) << "the guard ends with its process";
  // Backslash and braces become underscores and a dash follows; rfind from 0 is a starts-with
  // test, so whatever comes after the dash is not checked.
  EXPECT_EQ(SingleInstance::LockPath("a\\b{c}").rfind(tmp.path().string() + "/a_b_c_-", 0), 0u);
}

}  // namespace
}  // namespace zizo::testing
