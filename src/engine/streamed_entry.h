// Measuring streamed entries for deep salvage: a local header with zero sizes (data descriptor
// after the data) is measured from its data itself, so stored entries and descriptors without their
// signature are recovered, and the bytes of a recovered entry are never scanned for headers.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/scan_source.h"

namespace zizo {

struct StreamedEntry {
  uint32_t compressed = 0;
  uint32_t uncompressed = 0;
  uint32_t crc32 = 0;
  bool crcKnown = false;  // a descriptor that agrees with the measured sizes was found
  uint64_t length = 0;    // the data and the descriptor after it
};

// A deflated entry (method 8) ends where its raw deflate stream ends; a following descriptor,
// with or without signature, is taken along when its sizes agree. A stored entry (method 0)
// ends at the first descriptor whose CRC-32 matches the bytes before it and whose sizes equal
// their count. Nothing when the entry cannot be measured (damaged stream, no descriptor, other
// method, the run flag dropped).
std::optional<StreamedEntry> MeasureStreamedEntry(ScanSource& source, uint64_t data_offset,
                                                  uint16_t method, const RunFlag& run_flag);

}  // namespace zizo
