// Running the scan over bytes built in a test.
#include "salvage/scan_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "platform/unique_fd.h"
#include "salvage/salvage_pass.h"
#include "support/files.h"
#include "zip/salvage_scan.h"

namespace zizo::testing {

// RunFlag{1} lets either scan run to the end. The temporary file and descriptor close on return,
// and the table is returned by value.
EntryTable ScanBytes(const std::string& bytes, size_t buffer_size, bool deep) {
  TempDir dir;
  WriteFile(dir / "in.zizo", bytes);
  UniqueFd fd(::open((dir / "in.zizo").c_str(), O_RDONLY));
  ScanSource source(fd.Get(), bytes.size(), buffer_size);
  RunFlag run{1};
  EntryTable table;
  if (deep) {
    DeepScanEntries(source, run, table);
  } else {
    ScanEntries(source, run, table);
  }
  return table;
}

std::ostream& operator<<(std::ostream& os, const ScanRow& r) {
  return os << "{" << r.name << " " << r.compressed << " " << r.uncompressed << " @" << r.offset
            << "}";
}

// Rows follow the table's index order. A failed EXPECT_EQ is recorded against the calling test,
// but the row is still added, so a mismatch never shortens the list.
std::vector<ScanRow> Rows(const EntryTable& table) {
  std::vector<ScanRow> rows;
  for (int i = 0; i < table.Count(); ++i) {
    const SalvagedEntry& e = table.EntryAt(i);
    EXPECT_EQ(table.NameAt(i), e.entryName);
    rows.push_back({e.entryName, e.compressedSize, e.uncompressedSize, e.dataOffset});
  }
  return rows;
}

}  // namespace zizo::testing
