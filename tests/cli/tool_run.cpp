// Running zizo-repair from the tests.
#include "cli/tool_run.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/files.h"

namespace zizo::testing {

ToolRun RunToolAsIs(const std::string& args, const std::filesystem::path& tmp) {
  TempDir capture;
  // TMPDIR is set for this one command, and input comes from /dev/null, so the tool can never wait
  // on a prompt.
  std::string command = "TMPDIR='" + tmp.string() + "' '" + ZIZO_REPAIR_BINARY + "' " + args +
                        " >'" + (capture / "out") + "' 2>'" + (capture / "err") + "' </dev/null";
  int raw = std::system(command.c_str());
  // A tool killed by a signal reports status -1 instead of an exit code.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(capture / "out"),
          ReadFile(capture / "err")};
}

}  // namespace zizo::testing
