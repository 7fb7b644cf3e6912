// The plain extraction of one work folder from the entry table: the loop that drives the file
// bar, and the built-in content types at its end.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "jobs/view_ops.h"
#include "platform/exclusive_file.h"
#include "platform/part_failure.h"
#include "platform/run_flag.h"
#include "salvage/salvage_findings.h"

namespace zizo {

// Fills `workFolder` from view.Entries(), reading every part through the open `source`, with
// scratch files in `scratchFolder`, while driving the file bar; then keeps or writes the
// content-types part. Every entry is attempted after a Stop (the file in hand is finished);
// only a confirmed Exit (StopsFileInHand) ends the loop at the next part. Each part written is
// kept unchecked; a part whose name no file system holds is lost with the reason; parts (the
// content types too) that the machine could not write are failures.
SalvageFindings ExtractEntries(ViewOps& view, const std::string& workFolder,
                               const ExclusiveFile& source,
                               const std::filesystem::path& scratchFolder, const RunFlag& run_flag);

// The parts that the machine could not write, of ExtractEntries.
std::vector<PartFailure> ExtractAllEntries(ViewOps& view, const std::string& workFolder,
                                           const ExclusiveFile& source,
                                           const std::filesystem::path& scratchFolder,
                                           const RunFlag& run_flag);

// The same from the file at `sourcePath`, opened here shared with other readers, with scratch
// files in the temporary-files folder.
std::vector<PartFailure> ExtractAllEntries(ViewOps& view, const std::string& workFolder,
                                           const std::string& sourcePath);

}  // namespace zizo
