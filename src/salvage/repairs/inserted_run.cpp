// A run of another file's bytes inside stored data, found by the CRC-32: the CRC-32 of the data
// without a run at each sector follows from the CRC-32 of what comes before the run and of what
// comes after it (Crc32Combine), so that the data is read twice, whatever the sectors tried.
#include "salvage/repairs/inserted_run.h"

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zip/crc32.h"
#include "zip/raw_inflater.h"

namespace zizo {

namespace {

// The CRC-32 of each span of the file between consecutive `cuts` (ascending).
std::optional<std::vector<uint32_t>> SpanCrcs(ScanSource& source, const std::vector<uint64_t>& cuts,
                                              RunCheck run_flag) {
  constexpr size_t kChunk = 1u << 16;
  std::vector<uint32_t> crcs;
  crcs.reserve(cuts.size() - 1);
  std::string buffer(kChunk, '\0');
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    uint32_t crc = 0;
    for (uint64_t at = cuts[i]; at < cuts[i + 1];) {
      if (run_flag.Stopped()) {
        return std::nullopt;
      }
      const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, cuts[i + 1] - at));
      if (source.ReadAt(at, buffer.data(), want) != static_cast<ssize_t>(want)) {
        return std::nullopt;
      }
      crc = Crc32(crc, buffer.data(), want);
      at += want;
    }
    crcs.push_back(crc);
  }
  return crcs;
}

// What a stream has inflated to so far.
struct Inflated {
  uint32_t crc = 0;
  uint64_t produced = 0;
};

enum class Fed : uint8_t { More, Ended, Broken };

// Inflates `data` from `from` to `to` into nothing but the CRC-32 and count of `so_far`,
// which may not pass `most`.
Fed Feed(z_stream& z, const std::string& data, uint64_t from, uint64_t to, uint64_t most,
         Inflated& so_far) {
  constexpr size_t kChunk = 1u << 16;
  unsigned char out[kChunk];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + from));
  z.avail_in = static_cast<uInt>(to - from);
  for (;;) {
    z.next_out = out;
    z.avail_out = kChunk;
    const int ret = inflate(&z, Z_NO_FLUSH);
    const size_t got = kChunk - z.avail_out;
    so_far.crc = Crc32(so_far.crc, out, got);
    so_far.produced += got;
    if (so_far.produced > most) {
      return Fed::Broken;
    }
    if (ret == Z_STREAM_END) {
      return Fed::Ended;
    }
    if (ret != Z_OK && ret != Z_BUF_ERROR) {
      return Fed::Broken;
    }
    if (z.avail_in == 0 && z.avail_out != 0) {
      return Fed::More;
    }
    if (ret == Z_BUF_ERROR) {
      return Fed::Broken;  // no progress with input left: nothing more comes of it
    }
  }
}

}  // namespace

std::optional<uint64_t> FindRunInDeflated(const std::string& data, uint64_t run,
                                          const std::vector<uint64_t>& starts,
                                          const ExpectedData& expected, WorkBudget& budget,
                                          RunCheck run_flag) {
  RawInflater before;
  if (!before.ok() || data.size() > UINT32_MAX) {
    return std::nullopt;
  }
  Inflated so_far;
  uint64_t fed = 0;
  for (uint64_t start : starts) {
    if (start < fed || start + run > data.size()) {
      continue;
    }
    // The stream before the run must not end or break: no later start can then hold it.
    if (Feed(before.z(), data, fed, start, expected.uncompressed, so_far) != Fed::More) {
      return std::nullopt;
    }
    budget.Spend(start - fed);
    fed = start;
    if (!budget.Allows() || run_flag.Stopped()) {
      return std::nullopt;
    }
    z_stream trial{};
    if (inflateCopy(&trial, &before.z()) != Z_OK) {
      return std::nullopt;
    }
    Inflated whole = so_far;
    const Fed ended = Feed(trial, data, start + run, data.size(), expected.uncompressed, whole);
    // What the trial inflated past the run, and the copy of the window it began with.
    budget.Spend(data.size() - (start + run) - trial.avail_in + (32u << 10));
    inflateEnd(&trial);
    if (ended == Fed::Ended && whole.produced == expected.uncompressed &&
        whole.crc == expected.crc32) {
      return start;
    }
  }
  return std::nullopt;
}

std::optional<uint64_t> FindInsertedRun(ScanSource& source, uint64_t data, uint64_t size,
                                        uint64_t run, uint32_t crc, RunCheck run_flag) {
  if (run == 0 || run > kLongestInsertedRun || size > kLargestSearchedForRun ||
      data > source.Length() || size + run > source.Length() - data) {
    return std::nullopt;
  }
  const uint64_t end = data + size + run;
  // The sectors a run may begin on, and the data's start before them.
  std::vector<uint64_t> before = {data};
  for (uint64_t at = (data + kSector - 1) / kSector * kSector; at <= data + size; at += kSector) {
    if (at != data) {
      before.push_back(at);
    }
  }
  if (before.size() == 1) {
    return std::nullopt;
  }
  // Where what follows each run begins, and the data's end after them.
  std::vector<uint64_t> after;
  for (size_t i = 1; i < before.size(); ++i) {
    after.push_back(before[i] + run);
  }
  after.push_back(end);
  const auto spans_before = SpanCrcs(source, before, run_flag);
  const auto spans_after = spans_before ? SpanCrcs(source, after, run_flag) : std::nullopt;
  if (!spans_after) {
    return std::nullopt;
  }
  // From the end back: the CRC-32 of everything after each run.
  std::vector<uint32_t> rest(after.size() - 1);
  uint32_t tail = 0;
  for (size_t i = rest.size(); i-- > 0;) {
    tail = Crc32Combine((*spans_after)[i], tail, end - after[i + 1]);
    rest[i] = tail;
  }
  uint32_t head = 0;
  for (size_t i = 0; i < rest.size(); ++i) {
    head = Crc32Combine(head, (*spans_before)[i], before[i + 1] - before[i]);
    if (Crc32Combine(head, rest[i], end - after[i]) == crc) {
      return before[i + 1];
    }
  }
  return std::nullopt;
}

}  // namespace zizo
