// A deflate stream damaged by two flipped bits is made whole again.
#include <zlib.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/byte_buffer.h"
#include "salvage/repairs/bit_repair.h"
#include "salvage/repairs/bit_search.h"
#include "salvage/repairs/silent_flip.h"
#include "xml/xml_recovery.h"
#include "zip/crc32.h"
#include "zip/raw_inflater.h"

namespace zizo {

using namespace bit_search;

namespace {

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

}  // namespace zizo
