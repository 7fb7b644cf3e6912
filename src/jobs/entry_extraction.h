// The loop that fills one work folder from the entry table while driving the file bar, and the
// entry paths with their folder failures shown to the user.
#pragma once

#include <functional>
#include <string>

#include "jobs/view_ops.h"

namespace zizo {

// PrepareEntryPath, with each folder that could not be made reported with the OS reason.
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

}  // namespace zizo
