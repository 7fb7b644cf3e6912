// Trials of flipped bits of one deflate stream, shared by the searches for one bit and for two:
// checkpoints of the inflate state taken once, and each flip tried from the one before it.
// Internal to the repairs.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_buffer.h"
#include "platform/run_flag.h"
#include "platform/work_budget.h"
#include "salvage/repairs/bit_repair.h"
#include "zip/crc32.h"
#include "zip/raw_inflater.h"

namespace zizo::bit_search {

inline constexpr size_t kOutputChunk = 64 * 1024;
inline constexpr size_t kMostCheckpoints = 64;
inline constexpr size_t kSmallestCheckpointStep = 4096;
// A trial of a stream that breaks mostly breaks again within a few bytes of its flip: what it
// costs is the inflating from its checkpoint to the flip, and checkpoints closer together make
// it cheap. (A trial of a stream that inflates whole inflates on to its end wherever it starts.)
inline constexpr size_t kSmallestPairCheckpointStep = 256;
// How far back from where the damage shows a flipped bit is looked for: a bad bit almost
// always shows within a few hundred bytes.
inline constexpr uint64_t kFarthestBack = 16 * 1024;

// The inflate state at one input position, so that a trial starts there instead of at the
// beginning of the stream.
struct Checkpoint {
  Checkpoint() = default;
  ~Checkpoint() {
    if (ok)
      inflateEnd(&z);
  }
  Checkpoint(const Checkpoint&) = delete;
  Checkpoint& operator=(const Checkpoint&) = delete;

  z_stream z{};
  bool ok = false;
  uint64_t input = 0;   // bytes consumed before it
  uint64_t output = 0;  // bytes produced before it
  uint32_t crc = 0;     // of those bytes
};

// Inflates `data` from its start, taking a checkpoint before every `step` input bytes up to
// `last` (or until the stream breaks, or what it inflated used up `budget`).
inline std::vector<std::unique_ptr<Checkpoint>> TakeCheckpoints(const std::string& data,
                                                                size_t step, uint64_t last,
                                                                WorkBudget& budget) {
  std::vector<std::unique_ptr<Checkpoint>> checkpoints;
  RawInflater inflater;
  if (!inflater.ok())
    return checkpoints;
  z_stream& z = inflater.z();
  ByteBuffer out(kOutputChunk);
  uint64_t produced = 0;
  uint32_t crc = 0;
  for (uint64_t at = 0; at <= last && at < data.size(); at += step) {
    auto checkpoint = std::make_unique<Checkpoint>();
    checkpoint->ok = inflateCopy(&checkpoint->z, &z) == Z_OK;
    if (!checkpoint->ok)
      break;
    checkpoint->input = at;
    checkpoint->output = produced;
    checkpoint->crc = crc;
    checkpoints.push_back(std::move(checkpoint));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + at));
    z.avail_in = static_cast<uInt>(std::min<uint64_t>(step, data.size() - at));
    int result = Z_OK;
    while (z.avail_in > 0 && result == Z_OK) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      result = inflate(&z, Z_NO_FLUSH);
      const size_t count = out.size() - z.avail_out;
      crc = Crc32(crc, out.data(), count);
      produced += count;
    }
    if (result != Z_OK)
      break;  // the stream broke or ended: no later trial starts beyond this
    if (produced >= budget.Left())
      break;  // a stream that inflates without end: no trial could afford to start later
  }
  budget.Spend(produced);
  return checkpoints;
}

// What one trial of a flip came to.
struct Trial {
  bool fits = false;     // the stream uses every byte and gives what was expected
  bool ended = false;    // the stream ended by itself at the last byte, fitting or not
  bool broke = false;    // the stream broke
  uint64_t reached = 0;  // the input byte where it broke
  uint64_t made = 0;     // the bytes it inflated, from the stream's start
};

// Inflates `data` from `checkpoint`: whether it uses every byte and gives `expected`, or where it
// broke. The input it read and the bytes it inflated are added to `spent`; it gives up once they
// pass `allowance`.
inline Trial Inflate(Checkpoint& checkpoint, const std::string& data, const ExpectedData& expected,
                     ByteBuffer& out, uint64_t allowance, uint64_t& spent) {
  Trial trial;
  Checkpoint state;
  state.ok = inflateCopy(&state.z, &checkpoint.z) == Z_OK;
  if (!state.ok)
    return trial;
  z_stream& z = state.z;
  const uint64_t input = data.size() - checkpoint.input;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + checkpoint.input));
  z.avail_in = static_cast<uInt>(input);
  uint64_t produced = checkpoint.output;
  uint32_t crc = checkpoint.crc;
  for (;;) {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_NO_FLUSH);
    const size_t count = out.size() - z.avail_out;
    produced += count;
    if (produced > expected.uncompressed || produced - checkpoint.output > allowance)
      break;
    crc = Crc32(crc, out.data(), count);
    if (result == Z_STREAM_END) {
      trial.ended = z.avail_in == 0;
      trial.fits = trial.ended && produced == expected.uncompressed && crc == expected.crc32;
      break;
    }
    if (result != Z_OK) {
      trial.broke = true;
      break;
    }
  }
  trial.reached = checkpoint.input + (input - z.avail_in);
  trial.made = produced;
  spent += (input - z.avail_in) + (produced - checkpoint.output);
  return trial;
}

// Flips of bits of one deflate stream, tried from checkpoints taken once.
class BitSearch {
 public:
  BitSearch(const std::string& compressed, const ExpectedData& expected, uint64_t last,
            WorkBudget& budget, RunCheck run_flag, uint64_t* trials, size_t smallest_step)
      : data_(compressed),
        expected_(expected),
        step_(std::max(smallest_step, compressed.size() / kMostCheckpoints + 1)),
        checkpoints_(TakeCheckpoints(compressed, step_, last, budget)),
        budget_(budget),
        run_flag_(run_flag),
        trials_(trials),
        out_(kOutputChunk) {}

  bool Ready() const { return !checkpoints_.empty(); }
  bool MayGoOn() const { return budget_.Allows() && !run_flag_.Stopped(); }

  // Tries the data as it stands with `bit` flipped, from the checkpoint before `from` (the
  // first byte that differs from the stream as found). Nothing when no checkpoint lies there.
  std::optional<Trial> Try(uint64_t bit, uint64_t from) {
    const size_t index = std::min(static_cast<size_t>(from / step_), checkpoints_.size() - 1);
    Checkpoint& checkpoint = *checkpoints_[index];
    if (checkpoint.input > from)
      return std::nullopt;
    if (trials_ != nullptr)
      ++*trials_;
    uint64_t spent = 0;
    FlipBit(data_, bit);
    const Trial trial = Inflate(checkpoint, data_, expected_, out_, budget_.Left(), spent);
    FlipBit(data_, bit);
    budget_.Spend(spent + (from - checkpoint.input));
    return trial;
  }

  // The bits of bytes `last` back to `first`, nearest first.
  template <typename Each>
  bool ForEachBit(uint64_t last, uint64_t first, Each each) {
    for (uint64_t byte = last + 1; byte-- > first;) {
      for (int bit = 0; bit < 8; ++bit) {
        if (!MayGoOn())
          return false;
        if (each(byte * 8 + static_cast<uint64_t>(bit)))
          return true;
      }
    }
    return false;
  }

 private:
  std::string data_;
  const ExpectedData expected_;
  const size_t step_;
  std::vector<std::unique_ptr<Checkpoint>> checkpoints_;
  WorkBudget& budget_;
  RunCheck run_flag_;
  uint64_t* trials_;
  ByteBuffer out_;
};

inline uint64_t LastByte(const std::string& compressed, uint64_t damage_shows_at) {
  return std::min<uint64_t>(damage_shows_at, compressed.size() - 1);
}

inline uint64_t FirstByte(uint64_t last) {
  return last > kFarthestBack ? last - kFarthestBack : 0;
}

}  // namespace zizo::bit_search
