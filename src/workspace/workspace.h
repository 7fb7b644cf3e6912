// The workspace: one work folder per repaired file below the work root, the path of each part
// inside it, and the deletions that keep it from outliving its use.
#pragma once

#include <string>
#include <vector>

namespace zizo {

// The temporary-files folder followed by "ptmTmp". Creates nothing.
std::string WorkRootPath();

// `root`, the file-name part of `inputPath` and the row index in decimal.
std::string WorkFolderPath(const std::string& root, const std::string& inputPath, int row);

struct EntryPath {
  std::string path;                // empty when the name leaves no file name
  std::vector<int> folder_errors;  // errno of each folder that could not be made, in order
};

// Creates the folders of the backslash-separated entry `name` below `base` and returns the
// output path. Colons are removed; empty, "." and ".." components are dropped, so the path
// always stays below `base`. A folder that cannot be made is noted and the next one is tried.
[[nodiscard]] EntryPath PrepareEntryPath(const std::string& base, const std::string& name);

// The path below a work folder that PrepareEntryPath gives `name`, '/'-separated, without
// making anything; empty when the name leaves no file name.
std::string EntryRelativePath(const std::string& name);

// Deletes every file and subfolder below `folder` (never following a symbolic link); the folder
// itself stays. Failures are ignored.
void DeleteFolderContents(const std::string& folder);

// Deletes `root` and everything in it, but only when it is a folder of this user and not a
// symbolic link. False when it was not such a folder and was left alone.
bool DeleteOwnFolder(const std::string& root);

}  // namespace zizo
