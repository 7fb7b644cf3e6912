// Sectors of another file before the deck: a cluster of another file put in at the very start
// of it (a file carved from a disk image, or put back together from the wrong sectors). The
// package begins after them, and nothing before it is the deck's, whatever its names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/run_flag.h"
#include "salvage/package_boundary.h"
#include "salvage/salvage_findings.h"
#include "zip/local_header.h"
#include "zip/scan_source.h"

namespace zizo {

// The run before the package the file's own records give (PackageAfterLeadingRun), when local
// headers of another file stand in it; nothing when none does (a stub, a server's headers),
// which the scan reads as ever.
std::optional<LeadingRun> LeadingRunByDirectory(ScanSource& source, PackageBoundary& boundary,
                                                RunCheck run_flag);

// Whether the root part `name`, whose header is at `offset`, begins the package after sectors
// of another file, with no directory to say: it stands on a sector's start near the start of
// the file, inside the name of the header before it (`before`) or that header's data by its own
// size (cut there, as a cluster's end cuts a part; `before_whole` when its part came out whole,
// which no cut part does), and no record stands where that entry would go on after a cluster
// put inside it.
bool BeginsPackageAfterARun(ScanSource& source, const LocalHeader& before, bool before_whole,
                            uint64_t offset, const std::string& name);

}  // namespace zizo
