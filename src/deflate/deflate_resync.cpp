// Text a damaged deflate stream still holds after the damage.
#include "deflate/deflate_resync.h"

#include <algorithm>
#include <vector>

#include "deflate/deflate_symbols.h"
#include "xml/markup_lint.h"

namespace zizo {

namespace {

constexpr uint64_t kWindow = 32768;
// What one place tried costs the budget besides the bytes it reads and makes.
constexpr uint64_t kTrialCost = 16;
// How far before the end of `data` a stream may end when a record follows it there: a data
// descriptor of a large entry, and the last byte's spare bits.
constexpr uint64_t kDescriptorSlack = 25;

// Symbols before the damage whose bytes are not kept: where blank bytes show where it begins,
// and where nothing does.
constexpr size_t kBackOff = 8;
constexpr size_t kBackOffUnseen = 64;
// The most bits one symbol takes: a length and a distance code with their extra bits.
constexpr uint64_t kSymbolBits = 48;
// How far a run taken up again at another bit is read to see it fall into step with the first.
constexpr uint64_t kMeetWithin = 16384;
// How often the run flag is read while block headers are looked for.
constexpr uint64_t kFlagEvery = 4096;
// The furthest before damage that markup is seen to break: a fault shows at the start of the
// tag the damage cuts.
constexpr uint64_t kLongestTag = 4096;

uint64_t Cost(const DecodedRun& run, uint64_t from_bit) {
  return (run.end_bit - from_bit) / 8 + run.output + kTrialCost;
}

// Where each symbol's bytes begin in the run's output, and the output's length last.
std::vector<uint64_t> SymbolStarts(const DecodedRun& run) {
  std::vector<uint64_t> starts;
  starts.reserve(run.symbols.size() + 1);
  uint64_t at = 0;
  for (const DeflateSymbol& symbol : run.symbols) {
    starts.push_back(at);
    at += symbol.distance == 0 ? 1 : symbol.length;
  }
  starts.push_back(at);
  return starts;
}

class Resumer {
 public:
  Resumer(const DamagedStream& stream, WorkBudget& budget, RunCheck run_flag)
      : stream_(stream), budget_(budget), run_flag_(run_flag) {}

  std::optional<ResumedText> Resume() {
    DecodedRun from_start =
        DecodeDeflate(stream_.data, 0, 0, nullptr, stream_.max_output, stream_.data.size() * 8);
    budget_.Spend(Cost(from_start, 0));
    before_text_ = DecodedText(from_start);
    const size_t fault = FirstMarkupFault(before_text_, kUnknownByte);
    before_ = fault == std::string_view::npos ? before_text_.size() : fault;
    before_text_.resize(before_);
    if (from_start.symbols.empty()) {
      return FromNextBlock(0);  // the first block's header is damaged
    }
    // Where the markup breaks, the damage is at or before: the symbol making the first byte
    // past what reads as markup.
    const std::vector<uint64_t> starts = SymbolStarts(from_start);
    size_t broken = std::upper_bound(starts.begin(), starts.end(), before_) - starts.begin();
    broken = std::min(broken == 0 ? 0 : broken - 1, from_start.symbols.size() - 1);
    // A run of bytes no compressor writes shows where the damage begins and ends, even when its
    // bits read as codes.
    const std::optional<std::pair<uint64_t, uint64_t>> blank = BlankRun(stream_.data);
    if (!blank || !BlankIsTheDamage(from_start, starts, broken, blank->first * 8)) {
      // Damage that reads as codes has no edge to be seen: only a block that begins past it,
      // with codes of its own, is read in step.
      CutBefore(starts, broken, kBackOffUnseen);
      return FromNextBlock(from_start.symbols[broken].bit);
    }
    while (broken > 0 && from_start.symbols[broken].bit >= blank->first * 8) {
      --broken;
    }
    CutBefore(starts, broken, kBackOff);
    const uint64_t past_blank = blank->second * 8;
    const DeflateSymbol& at = from_start.symbols[broken];
    if (at.block < from_start.blocks.size()) {
      if (std::optional<ResumedText> resumed = ReadOn(from_start.blocks[at.block], past_blank)) {
        return resumed;
      }
    }
    // A stored block's bytes, or the next block's header lost in the blank bytes.
    return FromNextBlock(past_blank);
  }

 private:
  // Whether the blank bytes from `blank_bit` are where the markup broke: decoding reached them,
  // and the markup broke no further before them than the tag they cut.
  bool BlankIsTheDamage(const DecodedRun& from_start, const std::vector<uint64_t>& starts,
                        size_t broken, uint64_t blank_bit) const {
    if (blank_bit > from_start.end_bit) {
      return false;
    }
    size_t damaged = broken;  // the first symbol read from the blank bytes
    while (damaged < from_start.symbols.size() &&
           from_start.symbols[damaged].bit + kSymbolBits <= blank_bit) {
      ++damaged;
    }
    return starts[damaged] <= before_ + kLongestTag;
  }

  // Bytes decoded from the damaged bits can read as markup a little way before the fault
  // shows: those of the last few symbols before `broken` are not kept.
  void CutBefore(const std::vector<uint64_t>& starts, size_t broken, size_t back_off) {
    const size_t kept = broken > back_off ? broken - back_off : 0;
    before_ = std::min<uint64_t>(before_, starts[kept]);
    before_text_.resize(before_);
  }

  // Decoding taken up again at the first bit from `from_bit` on where a block that sends its
  // own codes begins and the stream reads from there to its end.
  std::optional<ResumedText> FromNextBlock(uint64_t from_bit) {
    const uint64_t last_bit = stream_.data.size() * 8;
    for (uint64_t bit = from_bit; bit < last_bit && budget_.Allows(); ++bit) {
      if ((bit - from_bit) % kFlagEvery == 0 && run_flag_.Stopped()) {
        return std::nullopt;
      }
      DecodedRun run = DecodeDeflate(stream_.data, bit, kWindow, nullptr, stream_.max_output,
                                     last_bit - bit, true);
      budget_.Spend(Cost(run, bit));
      if (run.finished && EndsWithStream(run.end_bit) && !run.symbols.empty()) {
        return TakeFrom(std::move(run), 0);
      }
    }
    return std::nullopt;
  }

  // Decoding taken up again with `codes` at each bit where a symbol past the damage may begin.
  // The first symbol wholly past it begins at one of them, and decoding from there is in step;
  // decoding from the others falls into step with it. So from the first symbol of the first run
  // that reads to the stream's end which every other such run comes to, the symbols are true.
  std::optional<ResumedText> ReadOn(const BlockCodes& codes, uint64_t resume_from) {
    const uint64_t last_bit = stream_.data.size() * 8;
    std::optional<DecodedRun> lead;  // the first run that reads to the stream's end
    size_t first = 0;  // the first symbol of the lead that every such run is in step with
    for (uint64_t bit = resume_from; bit < std::min(resume_from + kSymbolBits, last_bit); ++bit) {
      if (!budget_.Allows() || run_flag_.Stopped()) {
        return std::nullopt;
      }
      if (lead) {
        // A run that comes to a symbol of the lead reads as the lead does from there on: a few
        // codes of it tell.
        DecodedRun head = DecodeDeflate(stream_.data, bit, kWindow, &codes, stream_.max_output,
                                        std::min(kMeetWithin, last_bit - bit));
        budget_.Spend(Cost(head, bit));
        if (const std::optional<size_t> meets = Meets(*lead, head)) {
          first = std::max(first, *meets);
          continue;
        }
      }
      DecodedRun run =
          DecodeDeflate(stream_.data, bit, kWindow, &codes, stream_.max_output, last_bit - bit);
      budget_.Spend(Cost(run, bit));
      if (!run.finished || !EndsWithStream(run.end_bit) || run.symbols.empty() ||
          !ReadsOnWithTheseCodes(run, codes)) {
        continue;
      }
      if (!lead) {
        lead = std::move(run);
        continue;
      }
      const std::optional<size_t> meets = Meets(*lead, run);
      if (!meets) {
        return std::nullopt;  // two ways through to the end: which is true is not known
      }
      first = std::max(first, *meets);
    }
    if (!lead) {
      return std::nullopt;
    }
    return TakeFrom(std::move(*lead), first);
  }

  // The first symbol of `lead` where a symbol of `other` begins too.
  static std::optional<size_t> Meets(const DecodedRun& lead, const DecodedRun& other) {
    size_t at = 0;
    for (size_t i = 0; i < lead.symbols.size(); ++i) {
      while (at < other.symbols.size() && other.symbols[at].bit < lead.symbols[i].bit) {
        ++at;
      }
      if (at == other.symbols.size()) {
        return std::nullopt;
      }
      if (other.symbols[at].bit == lead.symbols[i].bit) {
        return i;
      }
    }
    return std::nullopt;
  }

  // Whether `run`, read with `codes`, was read with the codes of the block the damage is in. It
  // was when that block is the stream's last, and the run ends with it; else the run must come
  // to the next block's header, which holds codes of its own or a stored block's checked
  // length. A run read with the wrong codes can fall into step at a later block, through headers
  // of the fixed codes, which any bits make.
  static bool ReadsOnWithTheseCodes(const DecodedRun& run, const BlockCodes& codes) {
    return run.headers.empty() ? codes.last : run.headers.front() != 1;
  }

  bool EndsWithStream(uint64_t end_bit) const {
    const uint64_t length = stream_.data.size();
    const uint64_t slack = stream_.exact_length ? 1 : kDescriptorSlack;
    return end_bit <= length * 8 && end_bit + slack * 8 > length * 8;
  }

  // The text of `run` from symbol `first`, which is in step with the true symbols. Text that does
  // not fit the part, or does not read as markup, shows codes read with the wrong tables: a
  // block header lost in the damage.
  std::optional<ResumedText> TakeFrom(DecodedRun run, size_t first) {
    run_ = std::move(run);
    starts_ = SymbolStarts(run_);
    std::optional<std::string> text = TextFrom(first);
    budget_.Spend(run_.output);
    if (!text || text->empty() || FirstMarkupFault(*text, kUnknownByte) != std::string_view::npos) {
      return std::nullopt;
    }
    ResumedText resumed{run_.symbols[first].bit, before_, std::move(*text), 0};
    resumed.known = static_cast<uint64_t>(std::count_if(resumed.text.begin(), resumed.text.end(),
                                                        [](char c) { return c != kUnknownByte; }));
    return resumed;
  }

  // The text symbols `first` on make, or nothing when the part's size leaves no room for it
  // after what is kept from before the damage.
  std::optional<std::string> TextFrom(size_t first) const {
    const uint64_t length = starts_.back() - starts_[first];
    std::optional<uint64_t> placed;  // where in the part the text begins
    if (stream_.size) {
      if (*stream_.size < before_ + length) {
        return std::nullopt;
      }
      placed = *stream_.size - length;
    }
    std::string text;
    text.reserve(length);
    for (size_t i = first; i < run_.symbols.size(); ++i) {
      const DeflateSymbol& symbol = run_.symbols[i];
      if (symbol.distance == 0) {
        text.push_back(static_cast<char>(symbol.literal));
        continue;
      }
      for (uint64_t k = 0; k < symbol.length; ++k) {
        text.push_back(Reaching(text, placed, symbol.distance));
      }
    }
    return text;
  }

  // The byte `distance` back from the end of `text`: known when it lies in `text`, or, with
  // the text placed in the part, in the text kept from before the damage.
  char Reaching(const std::string& text, std::optional<uint64_t> placed, uint64_t distance) const {
    if (distance <= text.size()) {
      return text[text.size() - distance];
    }
    if (!placed) {
      return kUnknownByte;
    }
    const uint64_t back = distance - text.size();
    if (back > *placed) {
      return kUnknownByte;
    }
    const uint64_t at = *placed - back;
    return at < before_ ? before_text_[at] : kUnknownByte;
  }

  const DamagedStream& stream_;
  WorkBudget& budget_;
  RunCheck run_flag_;
  std::string before_text_;
  uint64_t before_ = 0;
  DecodedRun run_;
  std::vector<uint64_t> starts_;
};

}  // namespace

std::optional<std::pair<uint64_t, uint64_t>> BlankRun(std::string_view data) {
  for (size_t at = 0; at + kBlankRun <= data.size();) {
    const char c = data[at];
    if (c != '\0' && c != '\xff') {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < data.size() && data[end] == c) {
      ++end;
    }
    if (end - at >= kBlankRun) {
      return std::make_pair(at, end);
    }
    at = end;
  }
  return std::nullopt;
}

std::optional<ResumedText> ResumeAfterDamage(const DamagedStream& stream, WorkBudget& budget,
                                             RunCheck run_flag) {
  return Resumer(stream, budget, run_flag).Resume();
}

}  // namespace zizo
