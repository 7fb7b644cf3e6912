// Reading one entry's data for deep salvage.
#include "zip/entry_data.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/byte_buffer.h"
#include "zip/crc32.h"
#include "zip/raw_inflater.h"
#include "zip/read_sizes.h"

namespace zizo {

namespace {

// Size of every streaming buffer here: the input and output chunks of InflateData, the output
// chunk of InflateBytes, and the upper bound of CopyData's buffer.
constexpr size_t kChunk = kSalvageChunk;
// The largest stream, and part, inflated in one piece.
constexpr uint64_t kLargestWhole = 16ull << 20;

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One decompressor per thread, allocated on the first call and reused by every later InflateWhole
// on that thread; when allocation fails this is null, which InflateWhole turns into nothing.
libdeflate_decompressor* Decompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(
      libdeflate_alloc_decompressor());
  return decompressor.get();
}

}  // namespace

std::optional<DataRead> InflateWhole(ScanSource& source, uint64_t offset, uint64_t length,
                                     uint64_t size, uint32_t crc32, const DataSink& sink) {
  libdeflate_decompressor* decompressor = Decompressor();
  // Both buffers are capped at kLargestWhole (16 MiB); the range is checked as length against what
  // is left past offset, so offset plus length cannot overflow.
  if (length == 0 || length > kLargestWhole || size > kLargestWhole || !decompressor ||
      offset > source.Length() || length > source.Length() - offset) {
    return std::nullopt;
  }
  ByteBuffer in(static_cast<size_t>(length)), out(static_cast<size_t>(size));
  // A short read gives nothing rather than inflating part of the stream.
  if (source.ReadAt(offset, in.data(), in.size()) != static_cast<ssize_t>(in.size())) {
    return std::nullopt;
  }
  // libdeflate fills these with the input it actually used and the output it made; used can be
  // less than length when the stream ends before the bytes given.
  size_t used = 0, made = 0;
  // A stream that would give more than `size` bytes, or breaks, is read the slow way, which
  // tells where and how.
  if (libdeflate_deflate_decompress_ex(decompressor, in.data(), in.size(), out.data(), out.size(),
                                       &used, &made) != LIBDEFLATE_SUCCESS ||
      made != size || Crc32(0, out.data(), made) != crc32) {
    return std::nullopt;
  }
  DataRead read;
  // An empty output skips the sink; a refusal after a verified inflate reports SinkFailed rather
  // than nothing, because the sink was already handed the bytes.
  if (made > 0 && !sink(out.data(), made)) {
    read.ending = DataRead::Ending::SinkFailed;
    return read;
  }
  read.ending = DataRead::Ending::StreamEnd;
  // The bytes libdeflate used, not `length`, so the result matches what InflateData would report
  // for the same stream.
  read.consumed = used;
  read.produced = made;
  read.crc32 = crc32;
  return read;
}

DataRead InflateData(ScanSource& source, uint64_t offset, uint64_t max_output, const DataSink& sink,
                     RunCheck run_flag) {
  using Ending = DataRead::Ending;
  // The read starts as Broken with zero counts, which is what a failed inflater setup returns.
  DataRead read;
  RawInflater inflater;
  if (!inflater.ok()) {
    return read;
  }
  z_stream& z = inflater.z();
  ByteBuffer in(kChunk), out(kChunk);
  uint64_t next_in = offset;
  for (;;) {
    if (run_flag.Stopped()) {
      read.ending = Ending::Stopped;
      return read;
    }
    // New input is read only once zlib has taken all of the last chunk; a position past the file's
    // end reads nothing and gives OutOfInput.
    if (z.avail_in == 0) {
      const ssize_t got =
          next_in < source.Length() ? source.ReadAt(next_in, in.data(), in.size()) : 0;
      if (got <= 0) {
        read.ending = Ending::OutOfInput;
        return read;
      }
      next_in += static_cast<uint64_t>(got);
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(got);
    }
    // One byte past the limit tells an overrun from a stream that ends exactly there.
    const uint64_t room = std::min<uint64_t>(out.size(), max_output - read.produced + 1);
    z.next_out = out.data();
    // Room is at most kChunk, so it fits in uInt. With max_output 10 and 10 bytes already
    // produced, room is 1: one more byte of output is an Overrun, while a stream that ends with no
    // output is StreamEnd.
    z.avail_out = static_cast<uInt>(room);
    const uInt in_before = z.avail_in;
    const int result = inflate(&z, Z_NO_FLUSH);
    // Counted from what inflate took, so at StreamEnd this is the exact compressed length even
    // when the last chunk read ran past the stream.
    read.consumed += in_before - z.avail_in;
    const size_t produced = static_cast<size_t>(room - z.avail_out);
    const size_t kept =
        static_cast<size_t>(std::min<uint64_t>(produced, max_output - read.produced));
    if (kept > 0) {
      if (!sink(out.data(), kept)) {
        read.ending = Ending::SinkFailed;
        return read;
      }
      // The CRC-32 covers only the kept bytes, exactly what the sink saw.
      read.crc32 = Crc32(read.crc32, out.data(), kept);
      read.produced += kept;
    }
    // Tested before StreamEnd, so a stream that ends only after passing the limit still counts as
    // Overrun.
    if (kept < produced) {
      read.ending = Ending::Overrun;
      return read;
    }
    if (result == Z_STREAM_END) {
      read.ending = Ending::StreamEnd;
      return read;
    }
    // Z_BUF_ERROR with no input left only means more is needed, so the loop reads on; any other
    // error is Broken.
    if (result != Z_OK && !(result == Z_BUF_ERROR && z.avail_in == 0)) {
      read.ending = Ending::Broken;
      return read;
    }
  }
}

DataRead InflateBytes(const std::string& compressed, uint64_t max_output, const DataSink& sink) {
  DataRead read;
  RawInflater inflater;
  if (!inflater.ok()) {
    return read;
  }
  z_stream& z = inflater.z();
  // zlib's next_in is not const, but inflate only reads through it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  ByteBuffer out(kChunk);
  for (;;) {
    const uint64_t room = std::min<uint64_t>(out.size(), max_output - read.produced + 1);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(room);
    const int result = inflate(&z, Z_NO_FLUSH);
    const auto produced = static_cast<size_t>(room - z.avail_out);
    const size_t kept =
        static_cast<size_t>(std::min<uint64_t>(produced, max_output - read.produced));
    if (kept > 0 && !sink(out.data(), kept)) {
      read.ending = DataRead::Ending::SinkFailed;
      break;
    }
    read.crc32 = Crc32(read.crc32, out.data(), kept);
    read.produced += kept;
    if (kept < produced) {
      read.ending = DataRead::Ending::Overrun;
      break;
    }
    if (result == Z_STREAM_END) {
      read.ending = DataRead::Ending::StreamEnd;
      break;
    }
    if (result != Z_OK) {
      // Any other result with all input taken is OutOfInput (the stream did not end); with input
      // left, Broken.
      read.ending = z.avail_in == 0 ? DataRead::Ending::OutOfInput : DataRead::Ending::Broken;
      break;
    }
  }
  // zlib's own running count of input, for the whole stream.
  read.consumed = z.total_in;
  return read;
}

DataRead CopyData(ScanSource& source, uint64_t offset, uint64_t size, const DataSink& sink,
                  RunCheck run_flag) {
  using Ending = DataRead::Ending;
  DataRead read;
  // With size 0 the buffer is empty, the loop never runs, and the result is Complete with zero
  // counts.
  ByteBuffer buffer(static_cast<size_t>(std::min<uint64_t>(kChunk, size)));
  while (read.consumed < size) {
    if (run_flag.Stopped()) {
      read.ending = Ending::Stopped;
      return read;
    }
    const uint64_t at = offset + read.consumed;
    const auto wanted =
        static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - read.consumed));
    // Short reads are accepted: the loop goes on from where they stopped.
    const ssize_t got = at < source.Length() ? source.ReadAt(at, buffer.data(), wanted) : 0;
    if (got <= 0) {
      read.ending = Ending::OutOfInput;
      return read;
    }
    const auto count = static_cast<size_t>(got);
    if (!sink(buffer.data(), count)) {
      read.ending = Ending::SinkFailed;
      return read;
    }
    read.crc32 = Crc32(read.crc32, buffer.data(), count);
    read.consumed += count;
    read.produced += count;
  }
  read.ending = Ending::Complete;
  return read;
}

std::optional<uint32_t> DataCrc32(ScanSource& source, uint64_t offset, uint64_t size,
                                  RunCheck run_flag) {
  // A sink that takes everything, so only the CRC-32 is computed; any ending but Complete (file
  // too short, run stopped) gives nothing.
  DataRead read = CopyData(
      source, offset, size, [](const unsigned char*, size_t) { return true; }, run_flag);
  if (read.ending != DataRead::Ending::Complete) {
    return std::nullopt;
  }
  return read.crc32;
}

}  // namespace zizo
