// A deflate stream damaged by one flipped bit (a bad bit on a disk or in memory) is made whole
// again: the bit is found by trying each one near where the damage shows, until the stream
// ends where its header says with the size and CRC-32 the header gives. No other tool gets
// such a part back; the search is bounded by a budget of inflated bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/run_flag.h"
#include "platform/work_budget.h"
#include "zip/entry_data.h"

namespace zizo {

struct ExpectedData {
  uint64_t uncompressed = 0;
  uint32_t crc32 = 0;
};

// The index of the bit of `compressed` (bit 0 is the lowest bit of its first byte) whose flip
// makes it a raw deflate stream that uses every byte and gives `expected`. The bits are tried
// backwards from `damage_shows_at` (the byte where inflating it first goes wrong), nearest
// first. Every byte each trial reads and every byte it inflates is taken from `budget` (a trial
// of compressible data inflates a thousand times what it reads); the run flag is read between
// trials. Nothing when no bit fits, the budget runs out or the run flag says stop.
// `trials`, when given, counts the flips tried; `broken` says that the stream breaks at
// `damage_shows_at`, which makes its trials cheaper to start.
std::optional<uint64_t> FindFlippedBit(const std::string& compressed, const ExpectedData& expected,
                                       uint64_t damage_shows_at, WorkBudget& budget,
                                       RunCheck run_flag, uint64_t* trials = nullptr,
                                       bool broken = false);

// The two bits of `compressed` (lower first) whose flips make it give `expected`: flips near
// `damage_shows_at` are tried as FindFlippedBit tries them, and those that let the stream inflate
// farthest past it are each searched for the other bit backwards from where the damage then
// shows (`is_xml`: in the XML it gives). Bounded by `budget` and the run flag as FindFlippedBit
// is.
std::optional<std::pair<uint64_t, uint64_t>> FindTwoFlippedBits(const std::string& compressed,
                                                                const ExpectedData& expected,
                                                                uint64_t damage_shows_at,
                                                                bool is_xml, WorkBudget& budget,
                                                                RunCheck run_flag);

// The two bits of `compressed` (lower first) whose flips make it give `expected` and well-formed
// XML, where it inflates whole but its XML is not well-formed. Where it inflates to the length
// expected, the one pair whose changes together explain the CRC-32; else, or failing that, a
// flip near where the XML first goes wrong that leaves the stream at that length, with the other
// weighed for by the CRC-32. Bounded by `budget` and the run flag as FindFlippedBit is.
std::optional<std::pair<uint64_t, uint64_t>> FindTwoFlipsInWholeXml(const std::string& compressed,
                                                                    const ExpectedData& expected,
                                                                    WorkBudget& budget,
                                                                    RunCheck run_flag);

// All of `compressed` inflated, up to `expected.uncompressed` bytes and no more than `budget`
// allows; what it read and made comes off `budget`.
DataRead InflateWithin(const std::string& compressed, const ExpectedData& expected,
                       WorkBudget& budget);

// Whether `read` of `compressed_size` bytes used every one of them and gave `expected`.
bool Gives(const DataRead& read, uint64_t compressed_size, const ExpectedData& expected);

// `data` with the bit of index `bit` flipped (bit 0 is the lowest bit of its first byte).
void FlipBit(std::string& data, uint64_t bit);

// Where inflating `compressed` first goes wrong: the input byte at which the stream breaks;
// with an XML part that inflates whole but is not well-formed, the input byte at which the
// first error of its XML came out. Nothing when it shows nowhere.
// `step`: the input bytes inflated at a time, the precision of the answer.
std::optional<uint64_t> WhereDamageShows(const std::string& compressed, bool is_xml,
                                         size_t step = 256);

}  // namespace zizo
