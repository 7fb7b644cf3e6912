// A deflate stream that inflates whole, to the size its header gives, but not to its CRC-32 has
// most likely lost a bit where a flip keeps the codes in step: a literal's code turned into
// another literal's code of the same length, or a copy's distance turned into another. Nothing
// breaks to show where, and trying each bit costs an inflation each. The CRC-32 is linear: what
// a changed byte does to it depends only on the change and on where the byte, and every copy
// made of it, lies. So what each such flip would do to the CRC-32 is worked out in one pass
// over the stream's symbols, and only a flip that explains the CRC-32 found is tried.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/run_flag.h"
#include "salvage/repairs/bit_repair.h"

namespace zizo {

// The bit of `compressed` whose flip makes it give `expected`, where the stream as found
// inflates whole to `expected.uncompressed` bytes with another CRC-32: of the flips that keep
// the codes in step, the one whose change explains the CRC-32, checked by inflating the stream
// with it. Nothing when none is, when more than one is (a CRC-32 cannot choose between them),
// when the stream is not as said or larger than the search may hold, or when `budget` (which
// every byte decoded and weighed comes off) runs out or the run flag says stop.
std::optional<uint64_t> FindSilentFlip(const std::string& compressed, const ExpectedData& expected,
                                       WorkBudget& budget, RunCheck run_flag);

// The pairs of bits of `compressed` (lower first) whose flips make it give
// `expected`, where the stream as found inflates whole to `expected.uncompressed` bytes with
// another CRC-32: of the flips weighed as FindSilentFlip weighs them, the pairs whose changes
// together explain the CRC-32, each checked by inflating the stream with both. A CRC-32 alone
// may be explained by a pair that was never flipped: the caller checks what else it can. None
// when more pairs explain it than are worth trying, when the stream is not as said or larger
// than the search may hold, or when `budget` runs out or the run flag says stop.
std::vector<std::pair<uint64_t, uint64_t>> FindSilentPairs(const std::string& compressed,
                                                           const ExpectedData& expected,
                                                           WorkBudget& budget, RunCheck run_flag);

}  // namespace zizo
