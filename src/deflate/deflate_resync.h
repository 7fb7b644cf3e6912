// Text a damaged deflate stream still holds after the damage. Decoding from the start breaks at
// the damage or, when the damaged bits still read as codes, runs on with the wrong bytes; either
// way everything after the damage was lost. Codes of a block decode the same from any bit where
// one begins, and a run of codes read from a wrong bit falls into step with the true ones within
// a few codes. So decoding is taken up again, with the block's own codes, at every bit where the
// first symbol past the damage may begin; from where all of those that read to the stream's end
// are in step, the symbols are the true ones. Their literals are known; their copies
// are known where they copy known bytes: from text read past the damage, or, when the part's
// size places the text read past the damage, from the text before it.
//
// That needs the damage's end to be seen: a span of zeroed or all-ones bytes, as a lost sector
// or a cut copy leaves. Bytes overwritten with others decode as codes too, and nothing tells
// where they end; past them, decoding is taken up only where a block that sends its own codes
// begins (a large part has several), found by trying each bit for a header whose codes fit
// and a run that reads from there to the stream's end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/run_flag.h"
#include "platform/work_budget.h"

namespace zizo {

// Stands for a byte that is not known: no XML text holds it.
inline constexpr char kUnknownByte = '\x01';

// The compressed bytes of a damaged part, as far as they are known.
struct DamagedStream {
  std::string_view data;         // from the start of the stream
  bool exact_length = false;     // whether the stream ends with `data`, or within a record after it
  std::optional<uint64_t> size;  // the part's size, where a witness gives it
  uint64_t max_output = 0;
};

// What decoding taken up again past the damage gave.
struct ResumedText {
  uint64_t resumed_bit = 0;  // where in the stream decoding was taken up again
  uint64_t before = 0;       // bytes before the damage that decoded as markup
  std::string text;          // the text past the damage, kUnknownByte where not known
  uint64_t known = 0;        // bytes of `text` that are known
};

// A run of this many zero or all-ones bytes in deflated text is damage: no compressor writes one.
inline constexpr size_t kBlankRun = 8;

// Where the first run of at least kBlankRun blank bytes in `data` begins and ends.
std::optional<std::pair<uint64_t, uint64_t>> BlankRun(std::string_view data);

// The text past the damage in `stream`, when decoding taken up again reaches the stream's end.
// Every byte decoded, from the start and in every place tried, comes off `budget`; the run flag
// is read between places tried.
std::optional<ResumedText> ResumeAfterDamage(const DamagedStream& stream, WorkBudget& budget,
                                             RunCheck run_flag);

}  // namespace zizo
