// Running the scan over bytes built in a test, with any buffer size.
#pragma once

#include <string>
#include <vector>

#include "engine/entry_table.h"

namespace zizo::testing {

// Buffer sizes every scan test runs with: smaller than a header, odd, and the default.
inline const std::vector<size_t> kScanBufferSizes = {4, 7, 31, 64, 4096, 1 << 20};

// Writes `bytes` to a file and scans it with a buffer of `buffer_size` bytes.
EntryTable ScanBytes(const std::string& bytes, size_t buffer_size);

}  // namespace zizo::testing
