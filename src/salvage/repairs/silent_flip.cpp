// A flipped bit that leaves a deflate stream whole, found by what it does to the CRC-32.
#include "salvage/repairs/silent_flip.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <tuple>
#include <utility>
#include <vector>

#include "deflate/deflate_symbols.h"
#include "salvage/salvage_limits.h"
#include "zip/crc32.h"
#include "zip/entry_data.h"

namespace zizo {

namespace {

// CRC-32 values are polynomials modulo the CRC's own, in the bit order zlib keeps them in.
uint32_t Times(uint32_t a, uint32_t b) {
  return static_cast<uint32_t>(crc32_combine_op(a, 0, b));
}

// What a byte of value `change` does to the CRC-32 of data of any length: the CRC's register
// after that byte alone, from zero, times where the byte lies.
uint32_t ChangeOf(uint8_t change) {
  return static_cast<uint32_t>(get_crc_table()[change]);
}

// x to the power 8, which one byte after another multiplies a byte's weight by.
uint32_t OneByteOn(uint32_t weight) {
  return (weight >> 8) ^ static_cast<uint32_t>(get_crc_table()[weight & 0xff]);
}

// The weight of each output byte in the CRC-32: x to the power of 8 times the bytes after it,
// summed over the byte and every byte copied from it, directly or through other copies, so
// that changing it by `change` changes the CRC-32 by Times(ChangeOf(change), weight).
std::vector<uint32_t> Weights(const DecodedRun& run) {
  std::vector<uint32_t> weight(run.output, 0);
  uint32_t after = 0x80000000u;  // the polynomial 1: no byte after the last
  uint64_t end = run.output;
  for (auto symbol = run.symbols.rbegin(); symbol != run.symbols.rend(); ++symbol) {
    const uint64_t start = end - symbol->length;
    for (uint64_t at = end; at-- > start;) {
      weight[at] ^= after;
      after = OneByteOn(after);
      if (symbol->distance != 0) {
        weight[at - symbol->distance] ^= weight[at];  // every copy of a byte changes with it
      }
    }
    end = start;
  }
  return weight;
}

// A Huffman code's codes, to read one of them again with a bit flipped.
class CodeBook {
 public:
  explicit CodeBook(const HuffmanCode& code) : code_(code) {
    uint32_t next = 0;
    uint32_t index = 0;
    for (int length = 1; length < 16; ++length) {
      first_[length] = next;
      offset_[length] = index;
      next = (next + code.count[length]) << 1;
      index += code.count[length];
    }
    for (int length = 1; length < 16; ++length) {
      for (uint32_t i = 0; i < code.count[length]; ++i) {
        const uint16_t symbol = code.symbol[offset_[length] + i];
        if (symbol < value_.size()) {
          value_[symbol] = first_[length] + i;
        }
      }
    }
  }

  // The symbol the code of `symbol` stands for with code bit `bit` (0: the first sent) flipped,
  // when that is a whole code of the same length; -1 when it reads as a shorter or longer one,
  // which takes the codes out of step.
  int Flipped(uint16_t symbol, int length, int bit) const {
    const uint32_t value = value_[symbol] ^ (1u << (length - 1 - bit));
    if (value < first_[length] || value - first_[length] >= code_.count[length]) {
      return -1;
    }
    return code_.symbol[offset_[length] + (value - first_[length])];
  }

 private:
  const HuffmanCode& code_;
  std::array<uint32_t, 16> first_{};
  std::array<uint32_t, 16> offset_{};
  std::array<uint32_t, 288> value_{};
};

// A flipped code read as one of another length takes the codes out of step; they mostly fall
// back in step within a few codes. Reading on from a bit looks this many codes for a symbol
// found to land on.
constexpr int kOutOfStepCodes = 64;
// Where the codes land when read from each bit is held, for streams up to this size.
constexpr uint64_t kLargestOutOfStep = 512u << 10;
// Pairs of flips are weighed in streams up to this size: the CRC-32 tells one pair from the
// others it could be taken for only while they are far fewer than its values. Eight kilobytes
// hold some 30,000 flips weighed, whose 5 x 10^8 pairs meet a CRC-32 by chance about once in ten
// streams (a slide's, of a kilobyte or two, once in a few hundred); such a pair must then also
// make the XML well-formed, and be the only one that does.
constexpr uint64_t kLargestSilentPairSearch = 8u << 10;
// More pairs than this explaining the CRC-32 are too many to try, and to choose between.
constexpr size_t kMostSilentPairs = 64;

// Where reading from a bit lands: unknown yet, or nowhere.
constexpr int32_t kNotRead = -2;
constexpr int32_t kNowhere = -1;

// What one flip does to the CRC-32 of the stream's output.
struct FlipChange {
  uint32_t change;
  uint64_t bit;
  bool operator<(const FlipChange& other) const {
    return std::tie(change, bit) < std::tie(other.change, other.bit);
  }
};

class SilentFlipSearch {
 public:
  SilentFlipSearch(const std::string& compressed, const DecodedRun& run, const std::string& text,
                   uint32_t difference, WorkBudget& budget, RunCheck run_flag)
      : data_(compressed),
        run_(run),
        text_(text),
        weight_(Weights(run)),
        difference_(difference),
        budget_(budget),
        run_flag_(run_flag) {
    for (const BlockCodes& codes : run.blocks) {
      literals_.emplace_back(codes.literals);
      distances_.emplace_back(codes.distances);
    }
    uint64_t at = 0;
    for (const DeflateSymbol& symbol : run.symbols) {
      starts_.push_back(at);
      at += symbol.length;
    }
    starts_.push_back(at);
  }

  // From here on, what each flip weighed does to the CRC-32 is held in `changes` instead of
  // being weighed against the CRC-32 found.
  void HoldChanges(std::vector<FlipChange>& changes) { changes_ = &changes; }

  // Every flip that keeps the codes in step and explains the CRC-32: a literal read as another,
  // or a copy's distance as another. Nothing when the budget runs out or the run flag says stop.
  std::optional<std::vector<uint64_t>> InStep() {
    std::vector<uint64_t> found;
    for (size_t i = 0; i < run_.symbols.size(); ++i) {
      if (i % 4096 == 0 && (!budget_.Allows() || run_flag_.Stopped())) {
        return std::nullopt;
      }
      const DeflateSymbol& symbol = run_.symbols[i];
      if (symbol.distance == 0) {
        Literal(symbol, starts_[i], found);
      } else {
        Copy(i, found);
      }
    }
    return found;
  }

  // Every flip in a code that takes the codes out of step until, a few codes on, they read in
  // step again with the same output, and that explains the CRC-32: what the flips tried before
  // the budget ran out or the run flag said stop.
  std::vector<uint64_t> OutOfStep() {
    std::vector<uint64_t> found;
    if (data_.size() > kLargestOutOfStep) {
      return found;
    }
    MarkLandings();
    for (size_t i = 0; i < run_.symbols.size(); ++i) {
      const DeflateSymbol& symbol = run_.symbols[i];
      if (symbol.block == kStoredBlock) {
        continue;
      }
      if (!budget_.Allows() || run_flag_.Stopped()) {
        break;
      }
      const int code_bits = symbol.code_bits + symbol.length_extra_bits + symbol.distance_bits;
      for (int bit = 0; bit < code_bits; ++bit) {
        if (!KeepsStep(symbol, bit)) {
          ReadAgain(i, symbol.bit + static_cast<uint64_t>(bit), found);
        }
      }
    }
    return found;
  }

 private:
  // Whether a flip of `bit` of the symbol's codes was weighed by InStep.
  bool KeepsStep(const DeflateSymbol& symbol, int bit) const {
    if (symbol.distance == 0) {
      const int other = literals_[symbol.block].Flipped(symbol.literal, symbol.code_bits, bit);
      return other >= 0 && other < 256;
    }
    const int in_distance = bit - symbol.code_bits - symbol.length_extra_bits;
    if (in_distance < 0) {
      return false;
    }
    const int other =
        distances_[symbol.block].Flipped(symbol.distance_code, symbol.distance_bits, in_distance);
    return other >= 0 && other < 30 &&
           DistanceExtraBits(other) == DistanceExtraBits(symbol.distance_code);
  }

  // Every symbol found is where reading lands on itself; so is the end of each block, on the
  // first symbol after it. Reading that passes its block's end lands nowhere.
  void MarkLandings() {
    landing_.assign(data_.size() * 8 + 1, kNotRead);
    landing_bytes_.assign(data_.size() * 8 + 1, 0);
    block_end_.assign(run_.blocks.size(), 0);
    for (size_t i = 0; i < run_.symbols.size(); ++i) {
      const DeflateSymbol& symbol = run_.symbols[i];
      landing_[symbol.bit] = static_cast<int32_t>(i);
      if (symbol.block != kStoredBlock) {
        block_end_[symbol.block] = symbol.bit + SymbolBits(symbol);
        landing_[block_end_[symbol.block]] = static_cast<int32_t>(i + 1);
      }
    }
  }

  // Where reading the stream as found from `from` on, with the codes of `block`, lands on a
  // symbol found (its index, or kNowhere), with the bytes it made on the way there. Each bit
  // is read from once in the whole search.
  int32_t Land(uint64_t from, uint32_t block) {
    path_.clear();
    uint64_t at = from;
    int32_t landing = kNowhere;
    for (int codes = 0; codes <= kOutOfStepCodes; ++codes) {
      if (at > block_end_[block]) {
        break;
      }
      if (landing_[at] != kNotRead) {
        landing = landing_[at];
        break;
      }
      DeflateSymbol symbol;
      uint64_t next = 0;
      budget_.Spend(8);
      if (ReadSymbolAt(data_, at, run_.blocks[block], symbol, next) != SymbolRead::Symbol) {
        break;
      }
      path_.push_back({at, symbol.length});
      at = next;
    }
    uint64_t bytes = landing >= 0 ? landing_bytes_[at] : 0;
    for (auto step = path_.rbegin(); step != path_.rend(); ++step) {
      bytes += step->second;
      landing_[step->first] = landing;
      landing_bytes_[step->first] = static_cast<uint32_t>(bytes);
    }
    return landing_[from];
  }

  // Whether reading with the codes of `block` has reached a symbol found, or the block's end.
  bool Landed(uint64_t at, uint32_t block) const {
    const int32_t landing = landing_[at];
    return at >= block_end_[block] ||
           (landing >= 0 && static_cast<size_t>(landing) < run_.symbols.size() &&
            run_.symbols[static_cast<size_t>(landing)].bit == at);
  }

  // Symbol `index` read again from its code with `bit` flipped, and the codes after it read on
  // to where they land on a symbol found with the output in step: the bytes made between are
  // weighed against those found there.
  void ReadAgain(size_t index, uint64_t bit, std::vector<uint64_t>& found) {
    const DeflateSymbol& symbol = run_.symbols[index];
    const uint64_t at = starts_[index];
    budget_.Spend(2);
    DeflateSymbol first;
    uint64_t next = 0;
    FlipBit(data_, bit);
    const SymbolRead read = ReadSymbolAt(data_, symbol.bit, run_.blocks[symbol.block], first, next);
    FlipBit(data_, bit);
    if (read != SymbolRead::Symbol || next <= bit || first.distance > at ||
        first.distance > 32768) {
      return;
    }
    const int32_t landing = Land(next, symbol.block);
    if (landing <= static_cast<int32_t>(index) ||
        at + first.length + landing_bytes_[next] != starts_[static_cast<size_t>(landing)]) {
      return;
    }
    again_.assign(1, first);
    for (uint64_t on = next; !Landed(on, symbol.block);) {
      DeflateSymbol symbol_on;
      ReadSymbolAt(data_, on, run_.blocks[symbol.block], symbol_on, on);
      again_.push_back(symbol_on);
    }
    Weigh(index, static_cast<size_t>(landing), at, bit, found);
  }

  // The bytes the symbols `again_` make from `at`, weighed against the bytes symbols `first` to
  // `last` (not included) made there. Every byte a changed one was copied to outside them
  // changes with it; within them, the copies are made again.
  void Weigh(size_t first, size_t last, uint64_t at, uint64_t bit, std::vector<uint64_t>& found) {
    const uint64_t end = starts_[last];
    made_.clear();
    for (const DeflateSymbol& s : again_) {
      for (uint64_t i = 0; i < s.length; ++i) {
        if (s.distance == 0) {
          made_.push_back(static_cast<char>(s.literal));
          continue;
        }
        if (s.distance > at + made_.size() || s.distance > 32768) {
          return;  // a copy from before the stream's start breaks it
        }
        const uint64_t from = at + made_.size() - s.distance;
        made_.push_back(from >= at ? made_[from - at] : text_[from]);
      }
    }
    if (made_.size() != end - at) {
      return;
    }
    budget_.Spend(made_.size());
    // What each byte there weighs outside them: its own weight less that of copies of it made
    // within them, which are no longer made as they were.
    outside_.assign(weight_.begin() + static_cast<std::ptrdiff_t>(at),
                    weight_.begin() + static_cast<std::ptrdiff_t>(end));
    for (size_t j = first; j < last; ++j) {
      const DeflateSymbol& s = run_.symbols[j];
      for (uint64_t c = starts_[j]; s.distance != 0 && c < starts_[j] + s.length; ++c) {
        if (c - s.distance >= at) {
          outside_[c - s.distance - at] ^= weight_[c];
        }
      }
    }
    uint32_t change = 0;
    for (uint64_t q = at; q < end; ++q) {
      const auto byte = static_cast<uint8_t>(made_[q - at] ^ text_[q]);
      if (byte != 0) {
        change ^= Times(ChangeOf(byte), outside_[q - at]);
      }
    }
    Explains(change, bit, found);
  }

  void Literal(const DeflateSymbol& symbol, uint64_t at, std::vector<uint64_t>& found) {
    budget_.Spend(1);
    if (symbol.block == kStoredBlock) {
      for (int bit = 0; bit < 8; ++bit) {
        Weigh(static_cast<uint8_t>(1u << bit), at, symbol.bit + static_cast<uint64_t>(bit), found);
      }
      return;
    }
    const CodeBook& book = literals_[symbol.block];
    for (int bit = 0; bit < symbol.code_bits; ++bit) {
      const int other = book.Flipped(symbol.literal, symbol.code_bits, bit);
      if (other >= 0 && other < 256) {
        Weigh(static_cast<uint8_t>(symbol.literal ^ other), at,
              symbol.bit + static_cast<uint64_t>(bit), found);
      }
    }
  }

  void Weigh(uint8_t change, uint64_t at, uint64_t bit, std::vector<uint64_t>& found) const {
    Explains(Times(ChangeOf(change), weight_[at]), bit, found);
  }

  // A flip whose change explains the CRC-32 is found; with every change held, each is kept.
  void Explains(uint32_t change, uint64_t bit, std::vector<uint64_t>& found) const {
    if (changes_ != nullptr) {
      changes_->push_back({change, bit});
    } else if (change == difference_) {
      found.push_back(bit);
    }
  }

  // A copy's distance read with one bit flipped: in its code, where that gives another code of
  // the same length with as many extra bits, or in its extra bits.
  void Copy(size_t index, std::vector<uint64_t>& found) {
    const DeflateSymbol& symbol = run_.symbols[index];
    const uint64_t code_bit = symbol.bit + symbol.code_bits + symbol.length_extra_bits;
    const int extra_bits = DistanceExtraBits(symbol.distance_code);
    const uint32_t extra = symbol.distance - DistanceBase(symbol.distance_code);
    const CodeBook& book = distances_[symbol.block];
    for (int bit = 0; bit < symbol.distance_bits; ++bit) {
      const int other = book.Flipped(symbol.distance_code, symbol.distance_bits, bit);
      if (other >= 0 && other < 30 && DistanceExtraBits(other) == extra_bits) {
        WeighCopy(index, DistanceBase(other) + extra, code_bit + static_cast<uint64_t>(bit), found);
      }
    }
    const uint64_t extra_bit = code_bit + symbol.distance_bits;
    for (int bit = 0; bit < extra_bits; ++bit) {
      WeighCopy(index, DistanceBase(symbol.distance_code) + (extra ^ (1u << bit)),
                extra_bit + static_cast<uint64_t>(bit), found);
    }
  }

  // Copy `index` read with `distance` in place of its own, weighed as any symbols read again.
  void WeighCopy(size_t index, uint32_t distance, uint64_t bit, std::vector<uint64_t>& found) {
    DeflateSymbol again = run_.symbols[index];
    again.distance = static_cast<uint16_t>(distance);
    again_.assign(1, again);
    Weigh(index, index + 1, starts_[index], bit, found);
  }

  std::string data_;  // the stream, one bit flipped at a time to read it again
  const DecodedRun& run_;
  const std::string& text_;
  const std::vector<uint32_t> weight_;
  const uint32_t difference_;
  WorkBudget& budget_;
  RunCheck run_flag_;
  std::vector<CodeBook> literals_;
  std::vector<CodeBook> distances_;
  std::vector<uint64_t> starts_;  // where each symbol's bytes begin, and where they end
  std::vector<int32_t> landing_;  // by bit: where reading from it lands, or kNowhere, kNotRead
  std::vector<uint32_t> landing_bytes_;  // by bit: the bytes made on the way there
  std::vector<uint64_t> block_end_;      // by block: the bit where its end code begins
  std::vector<std::pair<uint64_t, uint16_t>> path_;
  std::vector<DeflateSymbol> again_;  // the symbols a flip reads in place of those found
  std::string made_;                  // the bytes they make
  std::vector<uint32_t> outside_;
  std::vector<FlipChange>* changes_ = nullptr;
};

// Whether `flipped` with `bits` flipped as well gives `expected`; it is left as it was.
bool GivesWith(std::string& flipped, std::initializer_list<uint64_t> bits,
               const ExpectedData& expected, WorkBudget& budget) {
  for (uint64_t bit : bits) {
    FlipBit(flipped, bit);
  }
  const bool gives = Gives(InflateWithin(flipped, expected, budget), flipped.size(), expected);
  for (uint64_t bit : bits) {
    FlipBit(flipped, bit);
  }
  return gives;
}

// Of the flips `bits`, those that make `compressed` give `expected`.
std::vector<uint64_t> ThoseThatGive(const std::string& compressed,
                                    const std::vector<uint64_t>& bits, const ExpectedData& expected,
                                    WorkBudget& budget) {
  std::vector<uint64_t> giving;
  std::string flipped = compressed;
  for (uint64_t bit : bits) {
    if (GivesWith(flipped, {bit}, expected, budget)) {
      giving.push_back(bit);
    }
  }
  return giving;
}

// A stream that inflates whole to `expected.uncompressed` bytes with another CRC-32: its
// symbols, its text, and how its CRC-32 differs from the one expected.
struct WholeStream {
  DecodedRun run;
  std::string text;
  uint32_t difference = 0;
};

// `compressed` as a WholeStream, where it is one; the decoding and the weighing of every byte
// come off `budget`.
std::optional<WholeStream> WholeWithAnotherCrc(const std::string& compressed,
                                               const ExpectedData& expected, WorkBudget& budget) {
  if (expected.uncompressed == 0 || expected.uncompressed > kLargestSilentSearch ||
      budget.Left() < 2 * expected.uncompressed) {
    return std::nullopt;
  }
  budget.Spend(2 * expected.uncompressed);
  WholeStream whole;
  whole.run =
      DecodeDeflate(compressed, 0, 0, nullptr, expected.uncompressed + 1, compressed.size() * 8);
  if (!whole.run.finished || whole.run.output != expected.uncompressed ||
      (whole.run.end_bit + 7) / 8 != compressed.size()) {
    return std::nullopt;
  }
  whole.text = DecodedText(whole.run);
  whole.difference = Crc32(0, whole.text.data(), whole.text.size()) ^ expected.crc32;
  if (whole.difference == 0) {
    return std::nullopt;
  }
  return whole;
}

}  // namespace

std::optional<uint64_t> FindSilentFlip(const std::string& compressed, const ExpectedData& expected,
                                       WorkBudget& budget, RunCheck run_flag) {
  const std::optional<WholeStream> whole = WholeWithAnotherCrc(compressed, expected, budget);
  if (!whole) {
    return std::nullopt;
  }
  SilentFlipSearch search(compressed, whole->run, whole->text, whole->difference, budget, run_flag);
  const std::optional<std::vector<uint64_t>> in_step = search.InStep();
  if (!in_step) {
    return std::nullopt;
  }
  std::vector<uint64_t> giving = ThoseThatGive(compressed, *in_step, expected, budget);
  if (giving.empty()) {
    giving = ThoseThatGive(compressed, search.OutOfStep(), expected, budget);
  }
  if (giving.size() != 1) {
    return std::nullopt;
  }
  return giving.front();
}

std::vector<std::pair<uint64_t, uint64_t>> FindSilentPairs(const std::string& compressed,
                                                           const ExpectedData& expected,
                                                           WorkBudget& budget, RunCheck run_flag) {
  std::vector<std::pair<uint64_t, uint64_t>> giving;
  if (compressed.size() > kLargestSilentPairSearch) {
    return giving;
  }
  const std::optional<WholeStream> whole = WholeWithAnotherCrc(compressed, expected, budget);
  if (!whole) {
    return giving;
  }
  SilentFlipSearch search(compressed, whole->run, whole->text, whole->difference, budget, run_flag);
  std::vector<FlipChange> changes;
  search.HoldChanges(changes);
  if (!search.InStep()) {
    return giving;
  }
  search.OutOfStep();
  if (!budget.Allows() || run_flag.Stopped()) {
    return giving;
  }
  // A flip that changes nothing (a copy read from elsewhere with the same bytes) is no damage.
  std::erase_if(changes, [](const FlipChange& flip) { return flip.change == 0; });
  // Two flips that leave each other's bytes alone change the CRC-32 by what each does alone
  // (a change is a sum over the bytes changed), so the pairs that explain it are found by sorting
  // the changes. Flips that do touch each other's bytes are not found this way.
  std::sort(changes.begin(), changes.end());
  std::vector<std::pair<uint64_t, uint64_t>> pairs;
  for (const FlipChange& one : changes) {
    const FlipChange wanted{one.change ^ whole->difference, 0};
    for (auto other = std::lower_bound(changes.begin(), changes.end(), wanted);
         other != changes.end() && other->change == wanted.change; ++other) {
      if (one.bit < other->bit) {
        pairs.emplace_back(one.bit, other->bit);
      }
    }
    if (pairs.size() > kMostSilentPairs) {
      return giving;  // more than the CRC-32 could ever choose between
    }
  }
  std::string flipped = compressed;
  for (const auto& [one, other] : pairs) {
    if (GivesWith(flipped, {one, other}, expected, budget)) {
      giving.emplace_back(one, other);
    }
  }
  return giving;
}

}  // namespace zizo
