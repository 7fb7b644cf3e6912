// A deflate stream damaged by one flipped bit is made whole again.
#include "zip/bit_repair.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/byte_buffer.h"
#include "xml/xml_recovery.h"
#include "zip/crc32.h"
#include "zip/raw_inflater.h"

namespace zizo {

namespace {

constexpr size_t kOutputChunk = 64 * 1024;
constexpr size_t kMostCheckpoints = 64;
constexpr size_t kSmallestCheckpointStep = 4096;
// How far back from where the damage shows a flipped bit is looked for: a bad bit almost
// always shows within a few hundred bytes.
constexpr uint64_t kFarthestBack = 16 * 1024;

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
std::vector<std::unique_ptr<Checkpoint>> TakeCheckpoints(const std::string& data, size_t step,
                                                         uint64_t last, uint64_t& budget) {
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
    if (produced >= budget)
      break;  // a stream that inflates without end: no trial could afford to start later
  }
  budget -= std::min(budget, produced);
  return checkpoints;
}

// Whether `data` inflated from `checkpoint` uses every byte and gives `expected`. The input it
// read and the bytes it inflated are added to `spent`; it gives up once they pass `allowance`.
bool Fits(Checkpoint& checkpoint, const std::string& data, const ExpectedData& expected,
          ByteBuffer& out, uint64_t allowance, uint64_t& spent) {
  Checkpoint trial;
  trial.ok = inflateCopy(&trial.z, &checkpoint.z) == Z_OK;
  if (!trial.ok)
    return false;
  z_stream& z = trial.z;
  const uint64_t input = data.size() - checkpoint.input;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + checkpoint.input));
  z.avail_in = static_cast<uInt>(input);
  uint64_t produced = checkpoint.output;
  uint32_t crc = checkpoint.crc;
  bool fits = false;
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
      fits = z.avail_in == 0 && produced == expected.uncompressed && crc == expected.crc32;
      break;
    }
    if (result != Z_OK)
      break;
  }
  spent += (input - z.avail_in) + (produced - checkpoint.output);
  return fits;
}

}  // namespace

std::optional<uint64_t> FindFlippedBit(const std::string& compressed, const ExpectedData& expected,
                                       uint64_t damage_shows_at, uint64_t& budget,
                                       RunCheck run_flag, uint64_t* trials) {
  if (compressed.empty())
    return std::nullopt;
  const uint64_t last = std::min<uint64_t>(damage_shows_at, compressed.size() - 1);
  const size_t step = std::max(kSmallestCheckpointStep, compressed.size() / kMostCheckpoints + 1);
  std::vector<std::unique_ptr<Checkpoint>> checkpoints =
      TakeCheckpoints(compressed, step, last, budget);
  if (checkpoints.empty())
    return std::nullopt;
  std::string data = compressed;
  ByteBuffer out(kOutputChunk);
  const uint64_t first = last > kFarthestBack ? last - kFarthestBack : 0;
  for (uint64_t byte = last + 1; byte-- > first;) {
    const size_t index = std::min(static_cast<size_t>(byte / step), checkpoints.size() - 1);
    Checkpoint& checkpoint = *checkpoints[index];
    if (checkpoint.input > byte)
      continue;  // no checkpoint before this byte
    for (int bit = 0; bit < 8; ++bit) {
      if (budget == 0 || run_flag.Stopped())
        return std::nullopt;
      uint64_t spent = 0;
      if (trials != nullptr)
        ++*trials;
      data[byte] = static_cast<char>(data[byte] ^ (1 << bit));
      const bool fits = Fits(checkpoint, data, expected, out, budget, spent);
      data[byte] = static_cast<char>(data[byte] ^ (1 << bit));
      budget -= std::min(budget, spent + (byte - checkpoint.input));
      if (fits)
        return byte * 8 + static_cast<uint64_t>(bit);
    }
  }
  return std::nullopt;
}

std::optional<uint64_t> WhereDamageShows(const std::string& compressed, bool is_xml) {
  RawInflater inflater;
  if (!inflater.ok())
    return std::nullopt;
  z_stream& z = inflater.z();
  // Small steps tell where the output came from: (input used, output so far) after each.
  constexpr size_t kStep = 256;
  std::vector<std::pair<uint64_t, uint64_t>> progress;
  std::string output;
  ByteBuffer out(kOutputChunk);
  int result = Z_OK;
  for (uint64_t at = 0; at < compressed.size() && result == Z_OK; at += kStep) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + at));
    z.avail_in = static_cast<uInt>(std::min<uint64_t>(kStep, compressed.size() - at));
    while (z.avail_in > 0 && result == Z_OK) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      result = inflate(&z, Z_NO_FLUSH);
      if (is_xml)
        output.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    }
    if (result != Z_OK && result != Z_STREAM_END)
      return z.total_in;  // the stream breaks here
    progress.emplace_back(z.total_in, z.total_out);
  }
  if (!is_xml)
    return result == Z_STREAM_END ? std::nullopt : std::optional<uint64_t>(compressed.size() - 1);
  const size_t undamaged = UndamagedXmlLength(output);
  if (undamaged == output.size())
    return std::nullopt;  // well-formed as far as it goes: the damage does not show
  for (const auto& [input, produced] : progress) {
    if (produced > undamaged)
      return input;
  }
  return compressed.size() - 1;
}

}  // namespace zizo
