// The command line of zizo-repair.
#include "cli/cli_options.h"

namespace zizo {

bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& options,
                     std::string& error) {
  bool only_files = false;
  for (const std::string& arg : args) {
    if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
      options.files.push_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "--list") {
      options.list = true;
    } else if (arg == "--keep-work") {
      options.keep_work = true;
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else {
      error = "unknown option '" + arg + "'";
      return false;
    }
  }
  if (!options.help && options.files.empty()) {
    error = "no input file given";
    return false;
  }
  return true;
}

std::string CliUsage() {
  return "Usage: zizo-repair [--list] [--keep-work] FILE...\n"
         "Repairs damaged .zizo presentations: every part that can be found in each FILE is\n"
         "salvaged into a work folder of its own. Input files are never changed.\n"
         "\n"
         "  --list       print each file's salvaged entries after its scan\n"
         "  --keep-work  keep the work folders and print where they are\n"
         "  -h, --help   show this help\n"
         "\n"
         "Ctrl+C stops the job: the file in hand is finished, later files are not repaired.\n"
         "Exit status: 0 every file repaired; 1 a file could not be opened or the job was\n"
         "stopped; 2 usage error.\n";
}

}  // namespace zizo
