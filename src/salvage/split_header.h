// A local header split by a run of another file's bytes (a cluster of a disk image put back in
// the wrong place): its name reads on into the run, with bytes no part's name may hold. The
// header it was is the one whose name goes on after the run, which begins on the sector after
// the header's start; its data follows the rest of its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zip/local_header.h"
#include "zip/scan_source.h"

namespace zizo {

// Whether the sector after the header at `offset` begins inside its fixed fields: a run there
// leaves the fields after it another file's, whatever they say.
bool SplitInItsFields(uint64_t offset);

// The headers `split` may have been, with a run of whole sectors taken out of its name (or its
// fixed fields) after the sector it begins on, `most` at most: each with a name a part may
// have, and with its offset moved on by the run, so that its data lies where its fields put it.
// Shortest runs first.
std::vector<LocalHeader> HeadersAcrossRun(ScanSource& source, const LocalHeader& split,
                                          size_t most);

}  // namespace zizo
