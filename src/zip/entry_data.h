// Reading one entry's data straight from the input for deep salvage: inflated or copied into a
// sink, with the CRC-32 of what came out, where the data ended, and how far it got when the
// data is damaged. Nothing is read twice: the same pass measures, checks and extracts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/run_flag.h"
#include "zip/scan_source.h"

namespace zizo {

// Receives each chunk of an entry's bytes; returns false to end the reading (a write failed).
using DataSink = std::function<bool(const unsigned char* data, size_t size)>;

struct DataRead {
  enum class Ending {
    StreamEnd,   // the deflate stream ended by itself
    Complete,    // a copy: every byte asked for was there
    Broken,      // the deflate stream is damaged from `consumed` on
    OutOfInput,  // the file ended before the data did
    Overrun,     // more output than the limit: the data is not what the header says
    Stopped,     // the run flag dropped
    SinkFailed,  // the sink refused a chunk
  };
  Ending ending = Ending::Broken;
  uint64_t consumed = 0;  // input bytes used
  uint64_t produced = 0;  // bytes handed to the sink
  uint32_t crc32 = 0;     // of the bytes handed to the sink
};

// Inflates the raw deflate stream at `offset` until it ends, breaks, runs out of input, or would
// produce more than `max_output` bytes (the sink gets at most `max_output`).
DataRead InflateData(ScanSource& source, uint64_t offset, uint64_t max_output, const DataSink& sink,
                     RunCheck run_flag);

// The stream of `length` bytes at `offset`, inflated in one piece when that is quick: when it
// gives exactly `size` bytes whose CRC-32 is `crc32` (the sink then gets them, in one chunk),
// the read InflateData would have made of it; nothing otherwise, and the sink got nothing. For
// streams of a few megabytes, the common case of a whole part read fast.
std::optional<DataRead> InflateWhole(ScanSource& source, uint64_t offset, uint64_t length,
                                     uint64_t size, uint32_t crc32, const DataSink& sink);

// Inflates the raw deflate stream held in `compressed`, as InflateData does.
DataRead InflateBytes(const std::string& compressed, uint64_t max_output, const DataSink& sink);

// Copies `size` bytes at `offset` (fewer when the file ends first).
DataRead CopyData(ScanSource& source, uint64_t offset, uint64_t size, const DataSink& sink,
                  RunCheck run_flag);

// The CRC-32 of `size` bytes at `offset`; nothing when the file does not hold them all.
std::optional<uint32_t> DataCrc32(ScanSource& source, uint64_t offset, uint64_t size,
                                  RunCheck run_flag);

}  // namespace zizo
