// zizo-repair's main job: repairs the listed files in a private work root with the console
// view, exactly as the desktop program's Repair files command does.
#pragma once

#include <cstdio>

#include "cli/cli_options.h"

namespace zizo {

// The exit status.
inline constexpr int kExitWhole = 0;               // every file repaired whole (and saved)
inline constexpr int kExitFailure = 1;             // a file not repaired, or not saved
inline constexpr int kExitUsage = 2;               // a usage error, or DIR is not a folder
inline constexpr int kExitRepairedWithLosses = 3;  // repaired, with parts lost to damage

// Runs the tool for parsed `options`; returns the exit status.
int RunRepairCommand(const CliOptions& options, std::FILE* out, std::FILE* err);

}  // namespace zizo
