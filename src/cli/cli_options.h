// The command line of zizo-repair.
#pragma once

#include <string>
#include <vector>

#include "jobs/view_ops.h"

namespace zizo {

struct CliOptions {
  bool list = false;       // print each file's salvaged entries after its scan
  bool keep_work = false;  // keep the work folders and say where they are
  std::string out;         // save repaired packages into this folder (empty: do not save)
  bool media = false;      // with out: also copy each package's pictures
  bool overwrite = false;  // with out: replace a saved file of the same name (else number it)
  std::string report;      // write the whole outcome as JSON to this file (empty: none)
  // Deep salvage unless --plain asks for the plain scan; the last of --plain and --deep counts.
  SalvageMode mode = SalvageMode::Deep;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};

// Parses `args` (without the program name). False with `error` set on a usage error.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& options, std::string& error);

// The usage text, ending in a line break.
std::string CliUsage();

// "zizo-repair VERSION", ending in a line break.
std::string CliVersion();

// What a usage error prints: the error on one line and where the help is, ending in a line
// break.
std::string CliUsageError(const std::string& error);

}  // namespace zizo
