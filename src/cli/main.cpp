// zizo-repair: repairs damaged .zizo presentations from the command line.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/repair_command.h"

int main(int argc, char** argv) {
  // Takes the locale from the environment, so the completion times on the progress bars use the
  // user's time format.
  std::setlocale(LC_ALL, "");
  std::vector<std::string> args(argv + 1, argv + argc);
  zizo::CliOptions options;
  std::string error;
  if (!zizo::ParseCliOptions(args, options, error)) {
    // A usage error goes to standard error with the usage exit code.
    std::fputs(zizo::CliUsageError(error).c_str(), stderr);
    return zizo::kExitUsage;
  }
  // --version is checked before --help, so a command line with both prints only the version.
  if (options.version) {
    std::fputs(zizo::CliVersion().c_str(), stdout);
    return zizo::kExitWhole;
  }
  if (options.help) {
    std::fputs(zizo::CliUsage().c_str(), stdout);
    return zizo::kExitWhole;
  }
  return zizo::RunRepairCommand(options, stdout, stderr);
}
