// A reader over a file that holds one raw deflate stream (no zlib header or trailer): it feeds
// zlib from the file in 16384-byte chunks and produces an exact number of output bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace zizo {

class RawStream;

// Receives each chunk of inflated output; returns false to fail the inflation.
using InflateSink = std::function<bool(const unsigned char* data, size_t size)>;

struct RawStreamDeleter {
  void operator()(RawStream* stream) const;
};
using RawStreamPtr = std::unique_ptr<RawStream, RawStreamDeleter>;

inline constexpr size_t kRawStreamChunk = 16384;

// Opens `path` for reading; nothing when it cannot be opened. Every byte of the file is
// compressed input the inflater may use.
RawStreamPtr OpenRawStream(const std::filesystem::path& path);

// Inflates the stream from the start of the file and hands exactly `size` bytes to `sink`.
// Fails on a read error, a zlib error, a stream that ends (or input that runs out) before
// `size` bytes, or a sink that refuses. Output past `size` is never produced.
bool InflateToSink(RawStream* stream, uint64_t size, const InflateSink& sink);

// Same, into `buffer`, which holds `size` bytes.
bool InflateToBuffer(RawStream* stream, unsigned char* buffer, size_t size);

// Closes the file and frees the reader; safe on a stream that never inflated.
void CloseRawStream(RawStreamPtr& stream);

}  // namespace zizo
