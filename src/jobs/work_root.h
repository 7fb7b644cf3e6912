// The work root as the commands and jobs use it.
#pragma once

#include <string>

#include "jobs/view_ops.h"

namespace zizo {

// The work root a job uses: params.work_root, or the shared default.
std::string JobWorkRoot(const JobParams& params);

// Empties the preview box so that it holds no picture open, then deletes `root` and everything
// in it, but only when it is a folder of this user and not a symbolic link.
void DeleteWorkRoot(ViewOps& view, const std::string& root);

}  // namespace zizo
