// A deflate stream damaged by one flipped bit is made whole again.
#include "salvage/repairs/bit_repair.h"

#include <zlib.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/byte_buffer.h"
#include "salvage/repairs/silent_flip.h"
#include "xml/xml_recovery.h"
#include "zip/crc32.h"
#include "zip/raw_inflater.h"

namespace zizo {

namespace {

constexpr size_t kOutputChunk = 64 * 1024;
constexpr size_t kMostCheckpoints = 64;
constexpr size_t kSmallestCheckpointStep = 4096;
// A trial of a stream that breaks mostly breaks again within a few bytes of its flip: what it
// costs is the inflating from its checkpoint to the flip, and checkpoints closer together make
// it cheap. (A trial of a stream that inflates whole inflates on to its end wherever it starts.)
constexpr size_t kSmallestPairCheckpointStep = 256;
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
                                                         uint64_t last, WorkBudget& budget) {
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
Trial Inflate(Checkpoint& checkpoint, const std::string& data, const ExpectedData& expected,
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

uint64_t LastByte(const std::string& compressed, uint64_t damage_shows_at) {
  return std::min<uint64_t>(damage_shows_at, compressed.size() - 1);
}

uint64_t FirstByte(uint64_t last) {
  return last > kFarthestBack ? last - kFarthestBack : 0;
}

// Where the damage shows is told to within this many input bytes when the two-bit search looks
// for the other bit, and the search starts this much later: the XML cut back from an error may
// end a little before the damaged byte's output.
constexpr size_t kFineStep = 32;
constexpr uint64_t kFineSlack = 64;
// How far before the first of the flip and where the damage then shows the other bit is looked
// for, and among how many flips what is left is shared.
constexpr uint64_t kPairReach = 256;
constexpr uint64_t kSharedAmong = 4;
// How many of the flips that let a broken stream inflate farthest are searched for a second.
constexpr size_t kSecondSearches = 32;
// How far back from where a stream breaks the bit that broke it is looked for: an inflater meets
// an impossible code within a few bytes of a damaged one.
constexpr uint64_t kNearBreak = 256;
// How many flips near where the XML of a whole stream first goes wrong, each of which leaves it
// whole with the length expected and its XML going wrong no sooner, are weighed for the other.
constexpr size_t kNearErrorCandidates = 32;

// Whether `compressed` with `bits` flipped inflates to well-formed XML: a pair of flips already
// found to give the size and CRC-32 expected is kept only when its text is whole in every way
// it can be checked. `compressed` is left as it was.
bool WellFormedWith(std::string& compressed, std::initializer_list<uint64_t> bits,
                    const ExpectedData& expected, WorkBudget& budget) {
  for (uint64_t bit : bits)
    FlipBit(compressed, bit);
  std::string text;
  InflateBytes(compressed, expected.uncompressed, [&text](const unsigned char* data, size_t n) {
    text.append(reinterpret_cast<const char*>(data), n);
    return true;
  });
  for (uint64_t bit : bits)
    FlipBit(compressed, bit);
  budget.Spend(2 * expected.uncompressed);  // inflating, and parsing
  return IsWellFormedXml(text);
}

// Of the pairs of flips whose changes together explain the CRC-32 of a whole stream, the one
// that also gives well-formed XML. Nothing when none does, or more than one.
std::optional<std::pair<uint64_t, uint64_t>> OnePairExplainingTheCrc(const std::string& compressed,
                                                                     const ExpectedData& expected,
                                                                     WorkBudget& budget,
                                                                     RunCheck run_flag) {
  std::string flipped = compressed;
  std::optional<std::pair<uint64_t, uint64_t>> well_formed;
  for (const auto& pair : FindSilentPairs(compressed, expected, budget, run_flag)) {
    if (WellFormedWith(flipped, {pair.first, pair.second}, expected, budget)) {
      if (well_formed)
        return std::nullopt;  // two pairs would each do: neither is known to be the one
      well_formed = pair;
    }
  }
  return well_formed;
}

// A whole stream whose XML first goes wrong at input byte `shows` has one of its two damaged
// bits near there. Undoing that one leaves the stream whole, at the length expected, with its
// XML going wrong no sooner (where both kept the length, later: the one undone is the one that
// showed, which spares weighing every flip near there that changes a letter). With such a flip,
// the other is weighed for by the CRC-32.
std::optional<std::pair<uint64_t, uint64_t>> FlipNearXmlErrorThenSilent(
    const std::string& compressed, const ExpectedData& expected, uint64_t shows, bool length_kept,
    WorkBudget& budget, RunCheck run_flag) {
  const uint64_t before = LastByte(compressed, shows);
  const uint64_t after = LastByte(compressed, shows + kNearBreak);
  BitSearch search(compressed, expected, after, budget, run_flag, nullptr,
                   kSmallestPairCheckpointStep);
  if (!search.Ready())
    return std::nullopt;
  std::string flipped = compressed;
  std::optional<std::pair<uint64_t, uint64_t>> found;
  size_t weighed = 0;
  const auto weigh = [&](uint64_t one) {
    const std::optional<Trial> trial = search.Try(one, one / 8);
    if (!trial || !trial->ended || trial->fits || trial->made != expected.uncompressed)
      return false;
    FlipBit(flipped, one);
    const std::optional<uint64_t> now = WhereDamageShows(flipped, true, kFineStep);
    budget.Spend(2 * expected.uncompressed);
    const bool later = !now || *now > shows || (!length_kept && *now == shows);
    const uint64_t other =
        later ? FindSilentFlip(flipped, expected, budget, run_flag).value_or(one) : one;
    FlipBit(flipped, one);
    if (other != one && WellFormedWith(flipped, {one, other}, expected, budget))
      found = std::minmax(one, other);
    return found.has_value() || (later && ++weighed == kNearErrorCandidates);
  };
  // Nearest first, back from where the XML first goes wrong and on from there by turns.
  const uint64_t first = before > kNearBreak ? before - kNearBreak : 0;
  for (uint64_t away = 0; before >= first + away || before + away <= after; ++away) {
    if ((before >= first + away && search.ForEachBit(before - away, before - away, weigh)) ||
        (away > 0 && before + away <= after &&
         search.ForEachBit(before + away, before + away, weigh)) ||
        !search.MayGoOn()) {
      break;
    }
  }
  return found;
}

}  // namespace

std::optional<uint64_t> FindFlippedBit(const std::string& compressed, const ExpectedData& expected,
                                       uint64_t damage_shows_at, WorkBudget& budget,
                                       RunCheck run_flag, uint64_t* trials, bool broken) {
  if (compressed.empty())
    return std::nullopt;
  const uint64_t last = LastByte(compressed, damage_shows_at);
  BitSearch search(compressed, expected, last, budget, run_flag, trials,
                   broken ? kSmallestPairCheckpointStep : kSmallestCheckpointStep);
  if (!search.Ready())
    return std::nullopt;
  std::optional<uint64_t> found;
  search.ForEachBit(last, FirstByte(last), [&](uint64_t bit) {
    std::optional<Trial> trial = search.Try(bit, bit / 8);
    if (trial && trial->fits)
      found = bit;
    return found.has_value();
  });
  return found;
}

std::optional<std::pair<uint64_t, uint64_t>> FindTwoFlippedBits(const std::string& compressed,
                                                                const ExpectedData& expected,
                                                                uint64_t damage_shows_at,
                                                                bool is_xml, WorkBudget& budget,
                                                                RunCheck run_flag) {
  if (compressed.empty())
    return std::nullopt;
  const uint64_t last = LastByte(compressed, damage_shows_at);
  BitSearch search(compressed, expected, last, budget, run_flag, nullptr,
                   kSmallestPairCheckpointStep);
  if (!search.Ready())
    return std::nullopt;
  // Flips near where the stream breaks that let it inflate past that point: one of them undoes
  // a damaged bit. A stream that then ends by itself at its last byte is the likeliest, then
  // the one that goes farthest.
  struct Ranked {
    uint64_t rank;
    uint64_t bit;
    bool ended;
    bool operator<(const Ranked& other) const {
      return std::tie(rank, bit) < std::tie(other.rank, other.bit);
    }
  };
  std::vector<Ranked> farthest;
  search.ForEachBit(last, last > kNearBreak ? last - kNearBreak : 0, [&](uint64_t bit) {
    std::optional<Trial> trial = search.Try(bit, bit / 8);
    if (trial && trial->reached > damage_shows_at) {
      farthest.push_back(
          {(trial->ended ? compressed.size() : 0) + trial->reached, bit, trial->ended});
      std::sort(farthest.rbegin(), farthest.rend());
      if (farthest.size() > kSecondSearches)
        farthest.pop_back();
    }
    return false;
  });
  // With each flipped, the other damaged bit is where the damage then shows, or a little
  // before. The flip whose damage then shows farthest from the break is searched first: one
  // that only moves the break shows its damage there, while one that undid a damaged bit shows
  // the other's away from it (before, when the other garbled the text without breaking the
  // stream; after, when it lies beyond the break). Each is searched with a fair share of what
  // is left.
  struct Candidate {
    uint64_t away;   // how far from the break the damage then shows
    uint64_t shows;  // where the damage then shows
    uint64_t bit;
    bool ended;  // the stream then ends by itself at its last byte
  };
  std::vector<Candidate> by_damage;
  std::string flipped = compressed;
  for (const auto& ranked : farthest) {
    const uint64_t one = ranked.bit;
    if (!search.MayGoOn())
      return std::nullopt;
    FlipBit(flipped, one);
    // Damage that shows nowhere (text changed within well-formed XML, or a stream that now ends
    // early) may be anywhere after it: such flips are searched last.
    const std::optional<uint64_t> where = WhereDamageShows(flipped, is_xml, kFineStep);
    FlipBit(flipped, one);
    budget.Spend(expected.uncompressed);
    const uint64_t shows = std::min<uint64_t>(where.value_or(~uint64_t{0}), compressed.size() - 1);
    const uint64_t away = !where                    ? 0
                          : shows > damage_shows_at ? shows - damage_shows_at
                                                    : damage_shows_at - shows;
    by_damage.push_back({away, shows, one, ranked.ended});
  }
  std::stable_sort(by_damage.begin(), by_damage.end(),
                   [](const Candidate& a, const Candidate& b) { return a.away > b.away; });
  // A flip after which the stream ends whole may leave the other where nothing shows it but the
  // CRC-32: each is weighed for it in one pass, before any is searched bit by bit.
  for (const Candidate& candidate : by_damage) {
    if (!candidate.ended || !search.MayGoOn())
      continue;
    FlipBit(flipped, candidate.bit);
    const std::optional<uint64_t> other = FindSilentFlip(flipped, expected, budget, run_flag);
    FlipBit(flipped, candidate.bit);
    if (other && *other != candidate.bit)
      return std::minmax(candidate.bit, *other);
  }
  // Each searched from checkpoints of the stream with it flipped, which inflates farther.
  std::optional<std::pair<uint64_t, uint64_t>> found;
  for (const Candidate& candidate : by_damage) {
    const uint64_t one = candidate.bit;
    if (!search.MayGoOn())
      break;
    FlipBit(flipped, one);
    const uint64_t other_last = LastByte(compressed, candidate.shows + kFineSlack);
    const uint64_t nearest = std::min(one / 8, candidate.shows);
    const uint64_t other_first = nearest > kPairReach ? nearest - kPairReach : 0;
    const size_t left = static_cast<size_t>(&candidate - by_damage.data());
    WorkBudget share = budget.Share(std::min<uint64_t>(kSharedAmong, by_damage.size() - left));
    BitSearch other(flipped, expected, other_last, share, run_flag, nullptr,
                    kSmallestPairCheckpointStep);
    FlipBit(flipped, one);
    if (!other.Ready())
      continue;
    other.ForEachBit(other_last, other_first, [&](uint64_t bit) {
      if (bit == one)
        return false;
      std::optional<Trial> trial = other.Try(bit, bit / 8);
      if (trial && trial->fits)
        found = std::minmax(one, bit);
      return found.has_value();
    });
    budget.Settle(share);
    if (found)
      break;
  }
  return found;
}

std::optional<std::pair<uint64_t, uint64_t>> FindTwoFlipsInWholeXml(const std::string& compressed,
                                                                    const ExpectedData& expected,
                                                                    WorkBudget& budget,
                                                                    RunCheck run_flag) {
  if (compressed.empty())
    return std::nullopt;
  // Codes out of step make more output as readily as less.
  const DataRead read =
      InflateWithin(compressed, {2 * expected.uncompressed + 1, expected.crc32}, budget);
  if (read.ending != DataRead::Ending::StreamEnd || read.consumed != compressed.size())
    return std::nullopt;
  const bool length_kept = read.produced == expected.uncompressed;
  if (length_kept) {
    if (auto pair = OnePairExplainingTheCrc(compressed, expected, budget, run_flag))
      return pair;
  }
  const std::optional<uint64_t> shows = WhereDamageShows(compressed, true, kFineStep);
  budget.Spend(2 * expected.uncompressed);
  if (!shows)
    return std::nullopt;
  return FlipNearXmlErrorThenSilent(compressed, expected, *shows, length_kept, budget, run_flag);
}

DataRead InflateWithin(const std::string& compressed, const ExpectedData& expected,
                       WorkBudget& budget) {
  const DataRead read = InflateBytes(compressed, std::min(expected.uncompressed, budget.Left()),
                                     [](const unsigned char*, size_t) { return true; });
  budget.Spend(read.produced + read.consumed);
  return read;
}

bool Gives(const DataRead& read, uint64_t compressed_size, const ExpectedData& expected) {
  return read.ending == DataRead::Ending::StreamEnd && read.consumed == compressed_size &&
         read.produced == expected.uncompressed && read.crc32 == expected.crc32;
}

void FlipBit(std::string& data, uint64_t bit) {
  data[bit / 8] = static_cast<char>(data[bit / 8] ^ (1 << (bit % 8)));
}

std::optional<uint64_t> WhereDamageShows(const std::string& compressed, bool is_xml, size_t step) {
  RawInflater inflater;
  if (!inflater.ok())
    return std::nullopt;
  z_stream& z = inflater.z();
  // Small steps tell where the output came from: (input used, output so far) after each.
  const size_t kStep = std::max<size_t>(step, 1);  // input bytes inflated at a time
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
