// Buffered reading of the input file for the salvage scan. The scan tests one four-byte window
// at each position; this reader finds the next matching window many positions at a time over a
// buffer instead of one seek and one read per position, and tests exactly the same positions.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/byte_buffer.h"
#include "platform/run_flag.h"
#include "zip/read_sizes.h"
#include "zip/zip_format.h"

namespace zizo {

class ScanSource {
 public:
  // Small enough to stay in the processor's second-level cache between the read that fills it
  // and the search through it (a larger buffer is searched from slower memory), large enough
  // that the reads cost no more than one large read.
  static constexpr size_t kDefaultBufferSize = kScanBufferSize;

  // `buffer_size` is at least 4 (one window); tests use tiny sizes to cross every boundary.
  ScanSource(int fd, uint64_t length, size_t buffer_size = kDefaultBufferSize);

  uint64_t Length() const { return length_; }

  // A window found by FindWindow: its offset and which signature it holds.
  struct Hit {
    uint64_t offset;
    uint32_t signature;
  };

  // The first offset >= `from` whose four bytes hold the local-header signature or, when
  // `also_descriptor` is set, the data-descriptor signature. Nothing when no such window lies
  // before the end of the file, when a read fails, or when `run_flag` drops to 0.
  std::optional<Hit> FindWindow(uint64_t from, bool also_descriptor, RunCheck run_flag);

  // Which signatures FindRecord looks for.
  enum Signatures : unsigned {
    kLocalHeaders = 1,
    kDataDescriptors = 2,
    kEndRecords = 4,
    kCentralHeaders = 8,
  };
  // The first offset >= `from` whose four bytes hold one of `signatures`, as FindWindow.
  std::optional<Hit> FindRecord(uint64_t from, unsigned signatures, RunCheck run_flag);

  // Reads up to `size` bytes at `offset`; the count read (short at end of file) or -1.
  ssize_t ReadAt(uint64_t offset, void* out, size_t size);

 private:
  bool Fill(uint64_t offset);
  // Small reads outside the scan's buffer (headers and directory records, read one after
  // another) are served from a window read ahead, one system call for many records.
  static constexpr size_t kReadAheadSize = 64u << 10;
  static constexpr size_t kLargestReadAhead = 4u << 10;
  bool FillReadAhead(uint64_t offset);
  ByteBuffer read_ahead_{kReadAheadSize};
  uint64_t read_ahead_start_ = 0;
  size_t read_ahead_length_ = 0;

  int fd_;
  uint64_t length_;
  ByteBuffer buffer_;
  uint64_t buffer_start_ = 0;
  size_t buffer_length_ = 0;
};

}  // namespace zizo
