// Running the scan over bytes built in a test, with any buffer size, and its rows in a form
// tests compare.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "zip/entry_table.h"

namespace zizo::testing {

// Buffer sizes every scan test runs with: smaller than a header, odd, and the default.
inline const std::vector<size_t> kScanBufferSizes = {4, 7, 31, 64, 4096, 1 << 20};

// Writes `bytes` to a file and scans it with a buffer of `buffer_size` bytes; `deep` measures
// streamed entries from their data.
EntryTable ScanBytes(const std::string& bytes, size_t buffer_size, bool deep = false);

// One salvaged entry as a test compares it.
struct ScanRow {
  std::string name;
  uint64_t compressed;
  uint64_t uncompressed;
  uint64_t offset;
  bool operator==(const ScanRow&) const = default;
};
std::ostream& operator<<(std::ostream& os, const ScanRow& r);

// The table's rows; also checks that each row's text is its entry's name.
std::vector<ScanRow> Rows(const EntryTable& table);

}  // namespace zizo::testing
