// Telling where an entry really ends when its header may lie.
#pragma once

#include <cstdint>

#include "zip/scan_source.h"

namespace zizo {

// Whether the data of an entry may end at `offset`: the file ends there, or a ZIP record starts
// there (a local header, a data descriptor, the central directory, an end record).
bool IsRecordBoundary(ScanSource& source, uint64_t offset);

}  // namespace zizo
