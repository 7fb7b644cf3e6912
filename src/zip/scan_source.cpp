// Buffered reading of the input file for the salvage scan.
#include "zip/scan_source.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZIZO_WIDE_VECTORS 1
#endif

#include <algorithm>
#include <cstring>

#include "platform/file_io.h"

namespace zizo {

namespace {

using Bytes16 = unsigned char __attribute__((vector_size(16)));

// The first index in [i, last] where "PK" starts, one byte at a time; last + 1 when none.
size_t FindPkBytewise(const unsigned char* base, size_t i, size_t last) {
  for (; i <= last; ++i) {
    if (base[i] == 'P' && base[i + 1] == 'K') {
      return i;
    }
  }
  return last + 1;
}

// The first index in [from, last] where "PK" starts; last + 1 when there is none. Bytes up to
// last + 1 are read. Sixteen positions are tested at a time ("PK" is rare in compressed and
// random data), the rest one by one.
size_t FindPkPortable(const unsigned char* base, size_t from, size_t last) {
  size_t i = from;
  for (; i + 16 <= last; i += 16) {  // base[i .. i + 16] are all readable
    Bytes16 here, next;
    std::memcpy(&here, base + i, 16);
    std::memcpy(&next, base + i + 1, 16);
    const auto hits = (here == 'P') & (next == 'K');
    uint64_t low, high;
    std::memcpy(&low, &hits, 8);
    std::memcpy(&high, reinterpret_cast<const unsigned char*>(&hits) + 8, 8);
    if ((low | high) != 0) {
      break;  // found in this block: the byte-wise loop pins it down
    }
  }
  return FindPkBytewise(base, i, last);
}

#ifdef ZIZO_WIDE_VECTORS

// The same with the wide vectors of processors that have them. Each 32 positions are tested
// with two overlapping loads (the bytes and the bytes one further on), and four such tests are
// folded into one branch: in compressed and random data a "PK" shows about once in 64 KiB, so
// the loop's cost is its loads. A block with a hit is pinned down 32 positions at a time.
__attribute__((target("avx2"))) __m256i PkAt32(const unsigned char* at, __m256i p, __m256i k) {
  const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
  return _mm256_and_si256(_mm256_cmpeq_epi8(here, p), _mm256_cmpeq_epi8(next, k));
}

__attribute__((target("avx2"))) size_t FindPkWide(const unsigned char* base, size_t from,
                                                  size_t last) {
  const __m256i p = _mm256_set1_epi8('P'), k = _mm256_set1_epi8('K');
  size_t i = from;
  for (; i + 128 <= last; i += 128) {  // base[i .. i + 128] are all readable
    const __m256i any =
        _mm256_or_si256(_mm256_or_si256(PkAt32(base + i, p, k), PkAt32(base + i + 32, p, k)),
                        _mm256_or_si256(PkAt32(base + i + 64, p, k), PkAt32(base + i + 96, p, k)));
    if (_mm256_testz_si256(any, any) == 0) {
      break;
    }
  }
  for (; i + 32 <= last; i += 32) {
    const auto hits = static_cast<uint32_t>(_mm256_movemask_epi8(PkAt32(base + i, p, k)));
    if (hits != 0) {
      return i + static_cast<size_t>(__builtin_ctz(hits));
    }
  }
  return FindPkBytewise(base, i, last);
}

// Asked once, when the program starts (the processor's features are read first, as another
// starting-up part of the program may not have done so yet).
const bool kHasWideVectors = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

size_t FindPk(const unsigned char* base, size_t from, size_t last) {
  return kHasWideVectors ? FindPkWide(base, from, last) : FindPkPortable(base, from, last);
}

#else

size_t FindPk(const unsigned char* base, size_t from, size_t last) {
  return FindPkPortable(base, from, last);
}

#endif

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
                                                      RunCheck run_flag) {
  return FindRecord(from, kLocalHeaders | (also_descriptor ? kDataDescriptors : 0u), run_flag);
}

std::optional<ScanSource::Hit> ScanSource::FindRecord(uint64_t from, unsigned signatures,
                                                      RunCheck run_flag) {
  uint64_t position = from;
  while (position < length_ && length_ - position >= 4) {
    if (run_flag.Stopped()) {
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
          ((signatures & kEndRecords) != 0 && window == zip::kEndRecordSignature) ||
          ((signatures & kCentralHeaders) != 0 && window == zip::kCentralHeaderSignature)) {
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
  if (size <= kLargestReadAhead && offset + size <= length_) {
    auto held = [&] {
      return offset >= read_ahead_start_ && offset - read_ahead_start_ + size <= read_ahead_length_;
    };
    if (held() || (FillReadAhead(offset) && held())) {
      std::memcpy(out, read_ahead_.data() + (offset - read_ahead_start_), size);
      return static_cast<ssize_t>(size);
    }
  }
  return ReadFullyAt(fd_, out, size, offset);
}

bool ScanSource::FillReadAhead(uint64_t offset) {
  read_ahead_length_ = 0;
  const size_t wanted =
      static_cast<size_t>(std::min<uint64_t>(read_ahead_.size(), length_ - offset));
  const ssize_t got = ReadFullyAt(fd_, read_ahead_.data(), wanted, offset);
  if (got <= 0) {
    return false;
  }
  read_ahead_start_ = offset;
  read_ahead_length_ = static_cast<size_t>(got);
  return true;
}

}  // namespace zizo
