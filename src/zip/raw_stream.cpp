// A reader over a file that holds one raw deflate stream.
#include "zip/raw_stream.h"

#include <fcntl.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/byte_buffer.h"
#include "platform/file_io.h"
#include "platform/unique_fd.h"
#include "zip/raw_inflater.h"
#include "zip/read_sizes.h"

namespace zizo {

// Owns only the descriptor; being defined here keeps the type opaque to users of the header.
class RawStream {
 public:
  explicit RawStream(UniqueFd fd) : fd_(std::move(fd)) {}
  int Fd() const { return fd_.Get(); }

 private:
  UniqueFd fd_;
};

// Defined where RawStream is complete, as deleting it requires.
void RawStreamDeleter::operator()(RawStream* stream) const {
  delete stream;
}

namespace {

constexpr size_t kOutputChunk = kSalvageChunk;

}  // namespace

RawStreamPtr OpenRawStream(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) {
    return nullptr;
  }
  return RawStreamPtr(new RawStream(std::move(fd)));
}

bool InflateToSink(RawStream* stream, uint64_t size, const InflateSink& sink) {
  if (stream == nullptr) {
    return false;
  }
  RawInflater inflater;
  if (!inflater.ok()) {
    return false;
  }
  ByteBuffer input(kRawStreamChunk);
  // Never larger than needed: size 100 gives a 100-byte buffer. Size 0 skips the loop and
  // succeeds.
  ByteBuffer output(static_cast<size_t>(std::min<uint64_t>(kOutputChunk, size)));
  z_stream& z = inflater.z();
  uint64_t remaining = size;
  uint64_t file_offset = 0;
  while (remaining != 0) {
    // Reads only once zlib has used all its input, advancing file_offset by the bytes read, so the
    // file is fed in order from its start.
    if (z.avail_in == 0) {
      ssize_t got = ReadFullyAt(stream->Fd(), input.data(), input.size(), file_offset);
      if (got <= 0) {
        return false;  // read error, or input used up before the output is complete
      }
      file_offset += static_cast<uint64_t>(got);
      z.next_in = input.data();
      z.avail_in = static_cast<uInt>(got);
    }
    // Capping avail_out at remaining keeps output from passing `size`: 10 bytes left give room 10.
    size_t room = static_cast<size_t>(std::min<uint64_t>(output.size(), remaining));
    z.next_out = output.data();
    z.avail_out = static_cast<uInt>(room);
    int result = inflate(&z, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) {
      return false;
    }
    size_t produced = room - z.avail_out;
    if (produced > 0 && !sink(output.data(), produced)) {
      return false;
    }
    remaining -= produced;
    // A stream ending early leaves remaining non-zero, so the return below fails.
    if (result == Z_STREAM_END) {
      break;
    }
  }
  return remaining == 0;
}

bool InflateToBuffer(RawStream* stream, unsigned char* buffer, size_t size) {
  size_t filled = 0;
  // Each chunk is copied at `filled`, so chunks land back to back and end exactly at `size`.
  return InflateToSink(stream, size, [&](const unsigned char* data, size_t count) {
    std::memcpy(buffer + filled, data, count);
    filled += count;
    return true;
  });
}

void CloseRawStream(RawStreamPtr& stream) {
  // The reset runs RawStreamDeleter, closing the descriptor through UniqueFd.
  stream.reset();
}

}  // namespace zizo
