// The save job: packs every repaired row's work folder into "VORNEX_" + its file name in the
// destination folder, optionally copying its pictures into "<file name>_MediaContent".
#pragma once

#include <functional>
#include <string>

#include "jobs/view_ops.h"

namespace zizo {

// "<destination>/VORNEX_<file name of rowText>"; one separator between the two.
std::string SavedPackagePath(const std::string& destination, const std::string& rowText);

// "<destination>/<file name of rowText>_MediaContent".
std::string MediaFolderPath(const std::string& destination, const std::string& rowText);

// True when `destination` names an existing folder.
bool IsValidDestination(const std::string& destination);

// The Save command: refused while a job runs or when the destination is not a folder;
// otherwise sets the run flag and withdraws the save commands before `start_worker` runs
// SaveWorker(params), so a second Save cannot slip in.
void OnSaveFiles(const JobParams& params, const std::function<void()>& start_worker);

// The worker: saves every repaired row in order and reports each in the log. Returns 0 when
// the destination was refused, 1 after a save run (whose last act is the completion message).
int SaveWorker(const JobParams& params);

}  // namespace zizo
