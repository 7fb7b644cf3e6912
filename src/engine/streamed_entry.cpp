// Measuring streamed entries.
#include "engine/streamed_entry.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "engine/raw_inflater.h"

namespace zizo {

namespace {

constexpr size_t kChunk = 256 * 1024;
constexpr uint64_t kLargestEntry = 0xFFFFFFFFull;
constexpr size_t kSignedDescriptor = zip::kSignedDescriptorSize;
constexpr size_t kBareDescriptor = zip::kBareDescriptorSize;
constexpr size_t kSignedDescriptor64 = zip::kSignedDescriptor64Size;
constexpr size_t kBareDescriptor64 = zip::kBareDescriptor64Size;
using zip::ReadLe32;
using zip::ReadLe64;

// The length of the descriptor at `p` (`left` bytes readable) that states exactly these sizes,
// with or without its signature, with 32-bit sizes or the 64-bit ones of large archives, and
// its CRC-32 field; 0 when there is none.
size_t DescriptorShape(const unsigned char* p, size_t left, uint64_t compressed,
                       uint64_t uncompressed, uint32_t& crc_field) {
  const bool is_signed = left >= 4 && ReadLe32(p) == zip::kDataDescriptorSignature;
  if (is_signed && left >= kSignedDescriptor && ReadLe32(p + 8) == compressed &&
      ReadLe32(p + 12) == uncompressed) {
    crc_field = ReadLe32(p + 4);
    return kSignedDescriptor;
  }
  if (is_signed && left >= kSignedDescriptor64 && ReadLe64(p + 8) == compressed &&
      ReadLe64(p + 16) == uncompressed) {
    crc_field = ReadLe32(p + 4);
    return kSignedDescriptor64;
  }
  if (left >= kBareDescriptor && ReadLe32(p + 4) == compressed && ReadLe32(p + 8) == uncompressed) {
    crc_field = ReadLe32(p);
    return kBareDescriptor;
  }
  if (left >= kBareDescriptor64 && ReadLe64(p + 4) == compressed &&
      ReadLe64(p + 12) == uncompressed) {
    crc_field = ReadLe32(p);
    return kBareDescriptor64;
  }
  return 0;
}

std::optional<StreamedEntry> MeasureDeflated(ScanSource& source, uint64_t data_offset,
                                             const RunFlag& run_flag) {
  RawInflater inflater;
  if (!inflater.ok())
    return std::nullopt;
  z_stream& z = inflater.z();
  std::vector<unsigned char> in(kChunk), out(kChunk);
  uint64_t offset = data_offset;
  uint64_t consumed = 0, produced = 0;
  int result = Z_OK;
  while (result == Z_OK) {
    if (run_flag.load(std::memory_order_relaxed) != 1)
      return std::nullopt;
    if (z.avail_in == 0) {
      const ssize_t got = source.ReadAt(offset, in.data(), in.size());
      if (got <= 0)
        return std::nullopt;  // the stream runs past the end of the file
      offset += static_cast<uint64_t>(got);
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(got);
    }
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const uInt before = z.avail_in;
    result = inflate(&z, Z_NO_FLUSH);
    consumed += before - z.avail_in;
    produced += out.size() - z.avail_out;
    if (consumed > kLargestEntry || produced > kLargestEntry)
      return std::nullopt;
  }
  if (result != Z_STREAM_END)
    return std::nullopt;
  const auto compressed = static_cast<uint32_t>(consumed);
  const auto uncompressed = static_cast<uint32_t>(produced);
  unsigned char d[kSignedDescriptor64];
  const ssize_t got = source.ReadAt(data_offset + consumed, d, sizeof d);
  uint32_t crc_field = 0;
  const size_t shape =
      got > 0 ? DescriptorShape(d, static_cast<size_t>(got), compressed, uncompressed, crc_field)
              : 0;
  return StreamedEntry{compressed, uncompressed, crc_field, shape != 0, consumed + shape};
}

// Candidates are positions whose next words state the distance from the data's start as both
// sizes; only those pay for bringing the running CRC-32 of the bytes before them up to date.
std::optional<StreamedEntry> MeasureStored(ScanSource& source, uint64_t data_offset,
                                           const RunFlag& run_flag) {
  std::vector<unsigned char> buffer(kChunk + kSignedDescriptor64);
  uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  uint64_t crc_end = data_offset;  // crc covers [data_offset, crc_end)
  for (uint64_t start = data_offset; start < source.Length(); start += kChunk) {
    if (run_flag.load(std::memory_order_relaxed) != 1)
      return std::nullopt;
    const ssize_t got = source.ReadAt(start, buffer.data(), buffer.size());
    if (got <= 0)
      return std::nullopt;
    const size_t filled = static_cast<size_t>(got);
    const size_t positions = std::min(filled, kChunk);
    for (size_t i = 0; i < positions; ++i) {
      const uint64_t distance = start + i - data_offset;
      if (distance > kLargestEntry)
        return std::nullopt;
      uint32_t crc_field = 0;
      const size_t shape =
          DescriptorShape(buffer.data() + i, filled - i, distance, distance, crc_field);
      if (shape == 0)
        continue;
      // Bring the CRC-32 up to this position; the bytes since crc_end are all in the buffer.
      const size_t from = static_cast<size_t>(crc_end - start);
      crc = static_cast<uint32_t>(crc32(crc, buffer.data() + from, static_cast<uInt>(i - from)));
      crc_end = start + i;
      if (crc == crc_field) {
        const auto size = static_cast<uint32_t>(distance);
        return StreamedEntry{size, size, crc, true, distance + shape};
      }
    }
    // Carry the CRC-32 to the end of this chunk before the next one replaces the buffer.
    const size_t from = static_cast<size_t>(crc_end - start);
    crc = static_cast<uint32_t>(
        crc32(crc, buffer.data() + from, static_cast<uInt>(positions - from)));
    crc_end = start + positions;
  }
  return std::nullopt;
}

}  // namespace

std::optional<StreamedEntry> MeasureStreamedEntry(ScanSource& source, uint64_t data_offset,
                                                  uint16_t method, const RunFlag& run_flag) {
  if (data_offset >= source.Length())
    return std::nullopt;
  if (method == zip::kMethodDeflated)
    return MeasureDeflated(source, data_offset, run_flag);
  if (method == zip::kMethodStored)
    return MeasureStored(source, data_offset, run_flag);
  return std::nullopt;
}

}  // namespace zizo
