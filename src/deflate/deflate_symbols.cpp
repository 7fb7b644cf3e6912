// A deflate stream read symbol by symbol.
#include "deflate/deflate_symbols.h"

#include <algorithm>

namespace zizo {

namespace {

// Longest code deflate allows; Decode reads at most this many bits for one code, and Build counts
// code lengths up to it.
constexpr int kMaxBits = 15;
// Literal/length symbols of the fixed code, 0 to 287; ReadDynamicCodes accepts at most 286 lengths
// for them.
constexpr int kLiteralCodes = 288;
constexpr int kDistanceCodes = 30;
constexpr uint16_t kEndOfBlock = 256;
// Furthest back a copy may reach; Codes breaks on any distance past it.
constexpr uint64_t kWindow = 32768;

// Copy lengths for symbols 257 to 285, indexed by symbol minus 257, with kLengthExtra giving the
// extra bits added to each base: symbol 265 is index 8, base 11 with one extra bit, so 11 or 12.
constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distance bases and their extra bits for distance codes 0 to 29: code 4 is base 5 with one extra
// bit, so 5 or 6.
constexpr std::array<uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                    4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                    9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order the code-length code's lengths are sent in.
constexpr std::array<uint8_t, 19> kLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                  11, 4,  12, 3, 13, 2, 14, 1, 15};

// Bits of the input, least significant first; reading past the end fails.
class BitCursor {
 public:
  BitCursor(std::string_view data, uint64_t bit) : data_(data), bit_(bit) {}

  uint64_t bit() const { return bit_; }
  bool AtEnd() const { return bit_ >= data_.size() * 8; }

  // Puts the first bit read lowest in value. When fewer than count bits remain it fails without
  // moving, so the cursor stays where it was.
  bool Read(int count, uint32_t& value) {
    if (bit_ + static_cast<uint64_t>(count) > data_.size() * 8) {
      return false;
    }
    value = 0;
    for (int i = 0; i < count; ++i, ++bit_) {
      value |= static_cast<uint32_t>(Bit(bit_)) << i;
    }
    return true;
  }

  // The next symbol of `code`, or -1 when the bits are no code or run out.
  int Decode(const HuffmanCode& code) {
    // Canonical decoding, one bit at a time, with the first bit read as the code's highest. first
    // is the smallest code of the current length, and index is where that length's symbols begin
    // in symbol. When value lies in [first, first + count), the symbol is found; otherwise this
    // length's codes are skipped and first doubles for the next length. Under the fixed code,
    // seven 0 bits reach length 7 with first 0 and count 24, which gives symbol[0], that is 256.
    int first = 0;
    int index = 0;
    int value = 0;
    for (int length = 1; length <= kMaxBits; ++length) {
      if (AtEnd()) {
        return -1;
      }
      value |= Bit(bit_++);
      const int count = code.count[length];
      if (value - count < first) {
        return code.symbol[index + (value - first)];
      }
      index += count;
      first = (first + count) << 1;
      value <<= 1;
    }
    // Nothing matched within 15 bits, as happens every time with a code whose counts are all 0.
    return -1;
  }

  // Rounds up to a byte boundary: bit 13 becomes 16, and bit 16 stays.
  void SkipToByte() { bit_ = (bit_ + 7) / 8 * 8; }

 private:
  int Bit(uint64_t at) const { return (static_cast<unsigned char>(data_[at / 8]) >> (at % 8)) & 1; }

  std::string_view data_;
  uint64_t bit_;
};

// Reads the code tables of a block with its own codes.
bool ReadDynamicCodes(BitCursor& in, BlockCodes& codes) {
  uint32_t literal_count = 0;
  uint32_t distance_count = 0;
  uint32_t length_count = 0;
  // HLIT, HDIST and HCLEN are sent as counts minus 257, 1 and 4.
  if (!in.Read(5, literal_count) || !in.Read(5, distance_count) || !in.Read(4, length_count)) {
    return false;
  }
  literal_count += 257;
  distance_count += 1;
  length_count += 4;
  // Five bits can say 288 literal and 32 distance lengths; the top two of each are rejected.
  if (literal_count > 286 || distance_count > kDistanceCodes) {
    return false;
  }
  // Lengths that are not sent stay 0, so with HCLEN 4 only symbols 16, 17, 18 and 0 can have
  // codes.
  std::array<uint8_t, 19> code_lengths{};
  for (uint32_t i = 0; i < length_count; ++i) {
    uint32_t value = 0;
    if (!in.Read(3, value)) {
      return false;
    }
    code_lengths[kLengthOrder[i]] = static_cast<uint8_t>(value);
  }
  HuffmanCode length_code;
  if (!length_code.Build(code_lengths.data(), 19)) {
    return false;
  }
  // Both tables share one array because a repeat may run from the last literal lengths into the
  // distance lengths.
  std::array<uint8_t, kLiteralCodes + kDistanceCodes> lengths{};
  const uint32_t total = literal_count + distance_count;
  for (uint32_t at = 0; at < total;) {
    const int symbol = in.Decode(length_code);
    if (symbol < 0) {
      return false;
    }
    // Symbols 0 to 15 are lengths. 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10
    // zeros, and 18 writes 11 to 138 zeros (7 extra bits of 127 give 138).
    if (symbol < 16) {
      lengths[at++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint8_t repeated = 0;
    uint32_t times = 0;
    if (symbol == 16) {
      if (at == 0 || !in.Read(2, times)) {
        return false;
      }
      repeated = lengths[at - 1];
      times += 3;
    } else if (!in.Read(symbol == 17 ? 3 : 7, times)) {
      return false;
    } else {
      times += symbol == 17 ? 3 : 11;
    }
    // A run past the declared count of lengths is broken, not cut short.
    if (at + times > total) {
      return false;
    }
    std::fill_n(lengths.begin() + at, times, repeated);
    at += times;
  }
  if (lengths[kEndOfBlock] == 0) {
    return false;  // a block that cannot end
  }
  // The distance lengths begin at literal_count in the shared array. Build also accepts a code
  // with no used symbol, so such a block decodes literals and breaks on its first copy.
  return codes.literals.Build(lengths.data(), static_cast<int>(literal_count)) &&
         codes.distances.Build(lengths.data() + literal_count, static_cast<int>(distance_count));
}

// Reads one literal, copy or end of block with `codes`.
SymbolRead ReadSymbol(BitCursor& in, const BlockCodes& codes, DeflateSymbol& out) {
  // The bit where the literal/length code begins becomes the symbol's bit; code_bits is the length
  // of that code alone.
  const uint64_t bit = in.bit();
  const int symbol = in.Decode(codes.literals);
  if (symbol < 0) {
    return SymbolRead::Broken;
  }
  const auto code_bits = static_cast<uint8_t>(in.bit() - bit);
  if (symbol < 256) {
    out = {bit, 1, 0, static_cast<uint8_t>(symbol), 0, code_bits};
    return SymbolRead::Symbol;
  }
  if (symbol == kEndOfBlock) {
    return SymbolRead::EndOfBlock;
  }
  const int length_code = symbol - 257;
  uint32_t extra = 0;
  // Symbols 286 and 287 exist only in the fixed code and index past the length table, so reading
  // one breaks here.
  if (length_code >= static_cast<int>(kLengthBase.size()) ||
      !in.Read(kLengthExtra[length_code], extra)) {
    return SymbolRead::Broken;
  }
  const uint32_t length = kLengthBase[length_code] + extra;
  const uint64_t distance_bit = in.bit();
  const int distance_code = in.Decode(codes.distances);
  // Distance codes 30 and 31 are reached only through the fixed code, and reading one breaks
  // decoding. Read overwrites extra.
  if (distance_code < 0 || distance_code >= kDistanceCodes ||
      !in.Read(kDistanceExtra[distance_code], extra)) {
    return SymbolRead::Broken;
  }
  const uint32_t distance = kDistanceBase[distance_code] + extra;
  // Counts only the distance code's bits: everything read since distance_bit, minus its extra
  // bits. SymbolBits adds those back from kDistanceExtra.
  const auto distance_bits =
      static_cast<uint8_t>(in.bit() - distance_bit - kDistanceExtra[distance_code]);
  out = {bit,
         static_cast<uint16_t>(length),
         static_cast<uint16_t>(distance),
         0,
         0,
         code_bits,
         kLengthExtra[length_code],
         distance_bits,
         static_cast<uint8_t>(distance_code)};
  return SymbolRead::Symbol;
}

// Each Decoder serves one Run, since Finish moves run_ out.
class Decoder {
 public:
  Decoder(std::string_view data, uint64_t bit, uint64_t history, uint64_t max_output,
          uint64_t max_bits)
      : in_(data, bit),
        history_(history),
        max_output_(max_output),
        last_bit_(bit + std::min(max_bits, data.size() * 8)) {}

  DecodedRun Run(const BlockCodes* within, bool codes_first) {
    bool last = false;
    // The given block's codes are copied into blocks and its symbols read with no header first;
    // its last flag decides whether headers follow.
    if (within != nullptr) {
      run_.blocks.push_back(*within);
      last = within->last;
      if (!Codes(run_.blocks.size() - 1)) {
        return Finish(false);
      }
    }
    while (!last) {
      uint32_t header = 0;
      if (!in_.Read(3, header)) {
        return Finish(false);
      }
      // Bit 0 marks the last block and bits 1 and 2 give the type. A type of 3 is still recorded,
      // then breaks at the default case.
      last = (header & 1) != 0;
      run_.headers.push_back(static_cast<uint8_t>(header >> 1));
      // Only a run without within can arrive here with blocks and symbols both empty, and only at
      // its first header.
      if (codes_first && run_.blocks.empty() && run_.symbols.empty() && (header >> 1) != 2) {
        return Finish(false);
      }
      bool read = false;
      switch (header >> 1) {
        case 0:
          read = Stored();
          break;
        case 1:
          run_.blocks.push_back(BlockCodes::Fixed());
          run_.blocks.back().last = last;
          read = Codes(run_.blocks.size() - 1);
          break;
        case 2:
          run_.blocks.emplace_back();
          run_.blocks.back().last = last;
          read = ReadDynamicCodes(in_, run_.blocks.back()) && Codes(run_.blocks.size() - 1);
          break;
        default:
          break;
      }
      if (!read) {
        return Finish(false);
      }
    }
    return Finish(true);
  }

 private:
  // end_bit is where reading stopped, whether the stream ended or broke.
  DecodedRun Finish(bool finished) {
    run_.finished = finished;
    run_.end_bit = in_.bit();
    return std::move(run_);
  }

  // This is checked before each byte or symbol, so output can pass max_output by one copy of up to
  // 258 bytes. A stop here leaves finished false, as a break does.
  bool Within() const { return run_.output < max_output_ && in_.bit() < last_bit_; }

  bool Stored() {
    in_.SkipToByte();
    uint32_t length = 0;
    uint32_t complement = 0;
    // The length and its complement: a length of 5 needs 0xfffa.
    if (!in_.Read(16, length) || !in_.Read(16, complement) || (length ^ 0xffff) != complement) {
      return false;
    }
    for (uint32_t i = 0; i < length; ++i) {
      const uint64_t bit = in_.bit();
      uint32_t byte = 0;
      if (!Within() || !in_.Read(8, byte)) {
        return false;
      }
      // Each stored byte becomes its own one-byte symbol at its own bit.
      Emit({bit, 1, 0, static_cast<uint8_t>(byte), kStoredBlock}, 1);
    }
    return true;
  }

  // The symbols of one block, read with the codes of block `index`, to its end.
  bool Codes(size_t index) {
    // The reference stays valid while symbols are read, because only symbols grows in this loop,
    // not blocks.
    const BlockCodes& codes = run_.blocks[index];
    while (Within()) {
      DeflateSymbol symbol;
      switch (ReadSymbol(in_, codes, symbol)) {
        case SymbolRead::EndOfBlock:
          return true;
        case SymbolRead::Broken:
          return false;
        case SymbolRead::Symbol:
          break;
      }
      // A copy may reach only bytes before it (history plus what this run made) and no further
      // than the window.
      if (symbol.distance > kWindow || symbol.distance > history_ + run_.output) {
        return false;
      }
      // The index into run_.blocks, so the symbol can be read again with its block's codes.
      symbol.block = static_cast<uint32_t>(index);
      Emit(symbol, symbol.length);
    }
    return false;
  }

  void Emit(const DeflateSymbol& symbol, uint32_t length) {
    run_.symbols.push_back(symbol);
    run_.output += length;
  }

  BitCursor in_;
  const uint64_t history_;
  const uint64_t max_output_;
  const uint64_t last_bit_;
  DecodedRun run_;
};

}  // namespace

SymbolRead ReadSymbolAt(std::string_view data, uint64_t bit, const BlockCodes& codes,
                        DeflateSymbol& symbol, uint64_t& next_bit) {
  BitCursor in(data, bit);
  const SymbolRead read = ReadSymbol(in, codes, symbol);
  // Set even when the read broke, just after whatever bits were taken.
  next_bit = in.bit();
  return read;
}

uint64_t SymbolBits(const DeflateSymbol& symbol) {
  // A stored byte takes 8 bits, a literal only its code, and a copy its length code, length extra
  // bits, distance code and distance extra bits.
  if (symbol.block == kStoredBlock) {
    return 8;
  }
  return symbol.code_bits + (symbol.distance == 0
                                 ? 0
                                 : symbol.length_extra_bits + symbol.distance_bits +
                                       kDistanceExtra[symbol.distance_code]);
}

// code must be 0 to 29; the cast does not check it.
uint32_t DistanceBase(int code) {
  return kDistanceBase[static_cast<size_t>(code)];
}

int DistanceExtraBits(int code) {
  return kDistanceExtra[static_cast<size_t>(code)];
}

bool HuffmanCode::Build(const uint8_t* lengths, int symbols) {
  // count[0] gathers the unused symbols so used can be found, and is cleared at the end because 0
  // is no code length.
  count.fill(0);
  for (int i = 0; i < symbols; ++i) {
    ++count[lengths[i]];
  }
  const int used = symbols - count[0];
  // left is how many codes of the current length are still free. It doubles at each length and
  // loses count[length]. Lengths {1, 1} leave 0, while {1, 1, 1} reach -1 and are over-subscribed.
  int left = 1;
  for (int length = 1; length <= kMaxBits; ++length) {
    left = (left << 1) - count[length];
    if (left < 0) {
      return false;  // over-subscribed
    }
  }
  if (left > 0 && used > 1) {
    return false;  // incomplete, which only a code of one symbol may be
  }
  // offsets[length] is where the symbols of that length start in symbol, so symbols are sorted by
  // length, then by value within a length.
  std::array<uint16_t, kMaxBits + 1> offsets{};
  for (int length = 1; length < kMaxBits; ++length) {
    offsets[length + 1] = offsets[length] + count[length];
  }
  symbol.assign(static_cast<size_t>(std::max(used, 0)), 0);
  for (int i = 0; i < symbols; ++i) {
    if (lengths[i] != 0) {
      symbol[offsets[lengths[i]]++] = static_cast<uint16_t>(i);
    }
  }
  count[0] = 0;
  return true;
}

const BlockCodes& BlockCodes::Fixed() {
  // Built once, on first use, as a function-local static.
  static const BlockCodes codes = [] {
    BlockCodes fixed;
    std::array<uint8_t, kLiteralCodes> literal{};
    // The fixed literal/length code: 8 bits for 0 to 143, 9 for 144 to 255, 7 for 256 to 279, and
    // 8 for 280 to 287.
    std::fill(literal.begin(), literal.begin() + 144, 8);
    std::fill(literal.begin() + 144, literal.begin() + 256, 9);
    std::fill(literal.begin() + 256, literal.begin() + 280, 7);
    std::fill(literal.begin() + 280, literal.end(), 8);
    // All 32 five-bit codes, so that the code is complete; the last two are no distance and
    // break decoding where they are read.
    std::array<uint8_t, 32> distance{};
    distance.fill(5);
    static_cast<void>(fixed.literals.Build(literal.data(), kLiteralCodes));
    static_cast<void>(fixed.distances.Build(distance.data(), 32));
    return fixed;
  }();
  return codes;
}

std::string DecodedText(const DecodedRun& run) {
  std::string out;
  out.reserve(run.output);
  for (const DeflateSymbol& symbol : run.symbols) {
    if (symbol.distance == 0) {
      out.push_back(static_cast<char>(symbol.literal));
      continue;
    }
    // Filling with zeros keeps the text as long as run.output.
    if (symbol.distance > out.size()) {
      out.append(symbol.length, '\0');  // a copy from before the run's start: not read here
      continue;
    }
    const size_t from = out.size() - symbol.distance;
    // Copying byte by byte lets a copy overlap its own output: after "a", distance 1 and length 4
    // give "aaaaa".
    for (size_t i = 0; i < symbol.length; ++i) {
      out.push_back(out[from + i]);
    }
  }
  return out;
}

DecodedRun DecodeDeflate(std::string_view data, uint64_t bit, uint64_t history,
                         const BlockCodes* within, uint64_t max_output, uint64_t max_bits,
                         bool codes_first) {
  return Decoder(data, bit, history, max_output, max_bits).Run(within, codes_first);
}

}  // namespace zizo
