// The command line of zizo-repair.
#include "cli/cli_options.h"

namespace zizo {

// Reads the arguments once, from left to right; options and files may be mixed, and a later option
// replaces an earlier one, so "--plain --deep" gives Deep and a second --out wins. On failure it
// returns false with error set and leaves options partly filled.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& options,
                     std::string& error) {
  bool only_files = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Empty strings, the lone "-" and anything not starting with '-' are files; after "--" every
    // argument is a file, even "--list".
    if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
      options.files.push_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "--list") {
      options.list = true;
    } else if (arg == "--keep-work") {
      options.keep_work = true;
    } else if (arg == "--out" || arg.rfind("--out=", 0) == 0) {
      // A bare --out as the last argument has no value to take.
      if (arg == "--out" && i + 1 == args.size()) {
        error = "--out needs a folder";
        return false;
      }
      // The separate form takes the next argument whatever it is, so "--out --list" sets the
      // folder to "--list"; substr(6) drops "--out=", and "--out=" alone ends up empty and fails
      // below.
      options.out = arg == "--out" ? args[++i] : arg.substr(6);
      if (options.out.empty()) {
        error = "--out needs a folder";
        return false;
      }
    } else if (arg == "--media") {
      options.media = true;
    } else if (arg == "--overwrite") {
      options.overwrite = true;
    } else if (arg == "--report" || arg.rfind("--report=", 0) == 0) {
      if (arg == "--report" && i + 1 == args.size()) {
        error = "--report needs a file name";
        return false;
      }
      // substr(9) drops the nine characters of "--report=".
      options.report = arg == "--report" ? args[++i] : arg.substr(9);
      if (options.report.empty()) {
        error = "--report needs a file name";
        return false;
      }
    } else if (arg == "--deep") {
      options.mode = SalvageMode::Deep;
    } else if (arg == "--plain") {
      options.mode = SalvageMode::Plain;
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else {
      error = "unknown option '" + arg + "'";
      return false;
    }
  }
  // Help and version succeed even with no files and skip the checks below, so "--media --help" is
  // accepted.
  if (options.help || options.version) {
    return true;  // answered before anything else is looked at
  }
  if (options.files.empty()) {
    error = "no input file given";
    return false;
  }
  // Media copies and replacing files both need an output folder; --out given twice still counts,
  // because only its last value is kept.
  if (options.media && options.out.empty()) {
    error = "--media needs --out";
    return false;
  }
  if (options.overwrite && options.out.empty()) {
    error = "--overwrite needs --out";
    return false;
  }
  return true;
}

std::string CliUsage() {
  return "Usage: zizo-repair [--plain | --deep] [--list] [--keep-work] [--report FILE.json]\n"
         "                   [--out DIR [--media] [--overwrite]] FILE...\n"
         "Repairs damaged .zizo presentations: every part that can be found in each FILE is\n"
         "salvaged into a work folder of its own, and with --out saved as a new package\n"
         "DIR/VORNEX_<file name>. Input files are never changed.\n"
         "\n"
         "  --deep       deep salvage (the default): every part's data is checked against its\n"
         "               header and CRC-32, streamed and damaged parts are recovered, and each\n"
         "               package is completed so that it opens\n"
         "  --plain      the plain scan: every local header taken as it stands, nothing checked\n"
         "  --list       print each file's salvaged entries (after the plain scan; with deep\n"
         "               salvage, after extraction, with each part's CRC-32 check)\n"
         "  --keep-work  keep the work folders and print where they are\n"
         "  --out DIR    save each repaired file into the existing folder DIR\n"
         "  --media      also copy each file's pictures into DIR/<file name>_MediaContent\n"
         "  --overwrite  replace a file of DIR that has the name a saved file gets; without\n"
         "               it nothing is replaced: the new file gets the next free name\n"
         "  --report FILE.json\n"
         "               write the whole outcome of every file as JSON (see the README)\n"
         "  -h, --help   show this help\n"
         "  --version    show the version\n"
         "\n"
         "Ctrl+C stops the job: the file in hand is finished, later files are not repaired\n"
         "or saved. A second Ctrl+C stops the file in hand too.\n"
         "Exit status:\n"
         "  0  every file repaired whole (and saved)\n"
         "  1  a failure: a file could not be opened, held nothing of a presentation, lost a\n"
         "     part to the machine or could not be saved, or the job was stopped\n"
         "  2  usage error, or DIR is not a folder\n"
         "  3  repaired, with parts lost to damage or kept damaged (--list names them)\n"
         "After each repaired file its outcome is printed in plain words: which slides came\n"
         "back whole, in part or empty, what is lost on which slide. A saved file that lost\n"
         "parts gets the same words beside it in DIR/VORNEX_<file name>.txt.\n";
}

std::string CliVersion() {
  return std::string("zizo-repair ") + ZIZO_VERSION + "\n";
}

// The error is prefixed with the program name and followed by a pointer to --help.
std::string CliUsageError(const std::string& error) {
  return "zizo-repair: " + error + "\nTry 'zizo-repair --help'.\n";
}

}  // namespace zizo
