// Deletion of a folder's contents that never follows a symbolic link: a link found inside is
// removed itself, its target is left alone.
#pragma once

#include <filesystem>

namespace zizo {

// Deletes every file and subfolder below `folder`; the folder itself stays. Failures are
// ignored (what cannot be deleted stays). Does nothing when `folder` is missing, is not a
// folder, or is a symbolic link.
void DeleteTreeContents(const std::filesystem::path& folder);

// Removes an empty folder; false when it is missing, not empty, or a symbolic link.
bool RemoveEmptyFolder(const std::filesystem::path& folder);

}  // namespace zizo
