// The central directory as a second witness. Local headers are the first: where one is damaged
// (its signature zeroed, or its fields overwritten) while the directory still describes the
// entry, the entry is read again where the directory places it, with the directory's method,
// sizes and CRC-32, and that CRC-32 decides. A part the local header kept whole stays as it is;
// one it lost or kept damaged is replaced only by what the directory's record reads better.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "salvage/entry_salvage.h"
#include "salvage/salvage_findings.h"
#include "zip/entry_table.h"

namespace zizo {

// Reads again, by the directory records whose signatures are at `records`, every part that
// `findings` does not hold whole, updating `findings`. Returns where the records of the deck's
// directory place their local headers.
std::set<uint64_t> ReadByDirectory(SalvageContext& context, const std::vector<uint64_t>& records,
                                   SalvageFindings& findings);

}  // namespace zizo
