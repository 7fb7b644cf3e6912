// The workspace: one work folder per repaired file below the work root, the loop that fills a
// work folder from the entry table, and the deletions that keep it from outliving its use.
#pragma once

#include <functional>
#include <string>

#include "engine/view_ops.h"

namespace zizo {

// The temporary-files folder followed by "ptmTmp". Creates nothing.
std::string WorkRootPath();

// `root`, the file-name part of `inputPath` and the row index in decimal.
std::string WorkFolderPath(const std::string& root, const std::string& inputPath, int row);

// Creates the folders of the backslash-separated entry `name` below `base` and returns the
// output path, or an empty text when the name leaves no file name. Colons are removed; empty,
// "." and ".." components are dropped, so the path always stays below `base`. A folder that
// cannot be made is reported with the OS reason and the next one is tried.
std::string MakeEntryPath(ViewOps& view, const std::string& base, const std::string& name);

// Fills `workFolder` from view.Entries() while driving the file bar, then keeps or writes the
// content-types part. Every entry is attempted, whatever the run flag says.
void ExtractAllEntries(ViewOps& view, const std::string& workFolder, const std::string& sourcePath);

// The same loop with its own ending: `on_entry` hears of each row's output path (empty when the
// name left none) and whether a file was written; `finish` completes the folder in place of the
// built-in content-types step, before the bar reaches its end.
using EntryExtracted = std::function<void(int row, const std::string& outputPath, bool written)>;
void ExtractEntriesInto(ViewOps& view, const std::string& workFolder, const std::string& sourcePath,
                        const EntryExtracted& on_entry, const std::function<void()>& finish);

// Deletes every file and subfolder below `folder` (never following a symbolic link); the folder
// itself stays. Failures are ignored.
void DeleteFolderContents(const std::string& folder);

// Empties the preview box, then deletes `root` and everything in it, but only when it is a
// folder of this user and not a symbolic link.
void DeleteWorkRoot(ViewOps& view, const std::string& root);

}  // namespace zizo
