// Measuring entries written in streaming form for deep salvage: a local header with zero sizes
// whose data descriptor follows the data. A deflated entry ends where its stream ends (its
// data is inflated once, by the deep pass itself); a stored entry ends at the first descriptor
// whose CRC-32 matches the bytes before it and whose sizes equal their count.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "platform/run_flag.h"
#include "zip/scan_source.h"

namespace zizo {

struct StreamedEntry {
  uint64_t compressed = 0;
  uint64_t uncompressed = 0;
  uint32_t crc32 = 0;
  bool crcKnown = false;  // a descriptor that agrees with the measured sizes was found
  uint64_t length = 0;    // the data and the descriptor after it
};

// A descriptor at `offset` that states exactly these sizes, with or without its signature,
// with 32-bit sizes or the 64-bit ones of large archives: its length and CRC-32 field.
struct Descriptor {
  size_t length = 0;
  uint32_t crc32 = 0;
};
std::optional<Descriptor> DescriptorAt(ScanSource& source, uint64_t offset, uint64_t compressed,
                                       uint64_t uncompressed);

// A descriptor a damaged entry is measured by: what it states, where it is, and where the scan
// goes on after it.
struct StatedDescriptor {
  uint64_t offset = 0;
  uint64_t compressed = 0;
  uint64_t uncompressed = 0;
  uint32_t crc32 = 0;
  uint64_t next = 0;
};

// A descriptor right at `offset`, whatever sizes it states: one with its signature, or a bare
// one that a ZIP record (or the end of the file) follows. Nothing when the bytes there are no
// descriptor.
std::optional<StatedDescriptor> DescriptorNextTo(ScanSource& source, uint64_t offset);

// The descriptor of an entry whose data starts at `data_offset` and whose end is not known (its
// deflate stream broke, or ended early): one just before one of the next few ZIP records that
// states its own distance from `data_offset` as the compressed size (and, with `stored`, as the
// uncompressed size too). `searched` grows by the bytes looked through.
std::optional<StatedDescriptor> DescriptorBeforeNextRecord(ScanSource& source, uint64_t data_offset,
                                                           bool stored, RunCheck run_flag,
                                                           uint64_t& searched);

// The descriptor of a streamed entry whose data holds a run of another file's bytes: one just
// before one of the next ZIP records that states a compressed size that is its distance from
// `data_offset` less a run of whole sectors, `longest_run` at most.
std::optional<StatedDescriptor> DescriptorPastRun(ScanSource& source, uint64_t data_offset,
                                                  uint64_t sector, uint64_t longest_run,
                                                  RunCheck run_flag, uint64_t& searched);

// Stored streamed entries of one file, measured in file order. Each is looked for forwards
// from its data; once a search has run to the end of the file in vain, one pass from there
// resolves every later entry at once, so that no input costs more than a few passes over it.
class StoredEntryMeasure {
 public:
  // Nothing when no descriptor fits (or the run flag dropped).
  std::optional<StreamedEntry> Measure(ScanSource& source, uint64_t data_offset, RunCheck run_flag);

 private:
  void ResolveFrom(ScanSource& source, uint64_t from, RunCheck run_flag);

  std::optional<uint64_t> resolved_from_;
  std::unordered_map<uint64_t, StreamedEntry> resolved_;  // by data offset
};

}  // namespace zizo
