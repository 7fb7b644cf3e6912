// Running zizo-repair as a user runs it, from the tests.
#pragma once

#include <filesystem>
#include <string>

namespace zizo::testing {

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Runs the tool with `args` and TMPDIR set to `tmp`; standard output and error are captured
// through files, so neither is a terminal.
ToolRun RunToolAsIs(const std::string& args, const std::filesystem::path& tmp);

}  // namespace zizo::testing
