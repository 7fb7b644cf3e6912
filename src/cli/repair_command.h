// zizo-repair's main job: repairs the listed files in a private work root with the console
// view, exactly as the desktop program's Repair files command does.
#pragma once

#include <cstdio>

#include "cli/cli_options.h"

namespace zizo {

// Runs the tool for parsed `options`; returns the exit status.
int RunRepairCommand(const CliOptions& options, std::FILE* out, std::FILE* err);

}  // namespace zizo
