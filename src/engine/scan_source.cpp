// Buffered reading of the input file for the salvage scan.
#include "engine/scan_source.h"

#include <algorithm>
#include <cstring>

#include "platform/file_io.h"

namespace zizo {

namespace {

using Bytes32 = unsigned char __attribute__((vector_size(32)));

// Whether "PK" starts anywhere in base[i .. i + 64), reading base[i .. i + 65).
inline bool BlockHasPk(const unsigned char* base, size_t i) {
  Bytes32 any{};
  for (size_t k = 0; k < 64; k += 32) {
    Bytes32 here, next;
    std::memcpy(&here, base + i + k, 32);
    std::memcpy(&next, base + i + k + 1, 32);
    any |= (here == 'P') & (next == 'K');
  }
  uint64_t lanes[4];
  std::memcpy(lanes, &any, sizeof lanes);
  return (lanes[0] | lanes[1] | lanes[2] | lanes[3]) != 0;
}

// The first index in [from, last] where "PK" starts; last + 1 when there is none. Sixty-four
// positions are tested at once ("PK" is rare in compressed and random data), the rest one by
// one. Bytes up to last + 1 are read. Built for the wide vectors of newer processors too, and
// the one that fits the machine is chosen when the program starts.
__attribute__((target_clones("avx2", "default"))) size_t FindPk(const unsigned char* base,
                                                                size_t from, size_t last) {
  size_t i = from;
  for (; i + 64 <= last; i += 64) {  // base[i .. i + 64] are all readable
    if (BlockHasPk(base, i)) {
      break;  // found in this block: the byte-wise loop below pins it down
    }
  }
  for (; i <= last; ++i) {
    if (base[i] == 'P' && base[i + 1] == 'K') {
      return i;
    }
  }
  return last + 1;
}

}  // namespace

ScanSource::ScanSource(int fd, uint64_t length, size_t buffer_size)
    : fd_(fd), length_(length), buffer_(std::max<size_t>(buffer_size, 4)) {}

bool ScanSource::Fill(uint64_t offset) {
  size_t wanted = static_cast<size_t>(std::min<uint64_t>(buffer_.size(), length_ - offset));
  ssize_t got = ReadFullyAt(fd_, buffer_.data(), wanted, offset);
  if (got < 0) {
    buffer_length_ = 0;
    return false;
  }
  buffer_start_ = offset;
  buffer_length_ = static_cast<size_t>(got);
  return true;
}

std::optional<ScanSource::Hit> ScanSource::FindWindow(uint64_t from, bool also_descriptor,
                                                      const RunFlag& run_flag) {
  return FindRecord(from, kLocalHeaders | (also_descriptor ? kDataDescriptors : 0u), run_flag);
}

std::optional<ScanSource::Hit> ScanSource::FindRecord(uint64_t from, unsigned signatures,
                                                      const RunFlag& run_flag) {
  uint64_t position = from;
  while (position < length_ && length_ - position >= 4) {
    if (run_flag.load(std::memory_order_relaxed) != 1) {
      return std::nullopt;
    }
    bool in_buffer = position >= buffer_start_ && position - buffer_start_ + 4 <= buffer_length_;
    if (!in_buffer) {
      if (!Fill(position) || buffer_length_ < 4) {
        return std::nullopt;  // a read error ends the scan as the end of the file would
      }
    }
    const unsigned char* base = buffer_.data();
    size_t index = static_cast<size_t>(position - buffer_start_);
    size_t last_start = buffer_length_ - 4;  // last index where a whole window fits
    while (index <= last_start) {
      index = FindPk(base, index, last_start);
      if (index > last_start) {
        break;
      }
      uint32_t window = zip::ReadLe32(base + index);
      if (((signatures & kLocalHeaders) != 0 && window == zip::kLocalHeaderSignature) ||
          ((signatures & kDataDescriptors) != 0 && window == zip::kDataDescriptorSignature) ||
          ((signatures & kEndRecords) != 0 && window == zip::kEndRecordSignature)) {
        return Hit{buffer_start_ + index, window};
      }
      ++index;
    }
    position = buffer_start_ + last_start + 1;
  }
  return std::nullopt;
}

ssize_t ScanSource::ReadAt(uint64_t offset, void* out, size_t size) {
  if (offset >= buffer_start_ && offset - buffer_start_ + size <= buffer_length_) {
    std::memcpy(out, buffer_.data() + (offset - buffer_start_), size);
    return static_cast<ssize_t>(size);
  }
  return ReadFullyAt(fd_, out, size, offset);
}

}  // namespace zizo
