// A deflate stream read symbol by symbol: each literal and each copy with the bit where its code
// begins, and the code tables of every block. zlib inflates faster but says nothing of where in
// the input its output came from, nor lets decoding be taken up again at any bit with a block's
// tables; reading a damaged stream again past its damage needs both.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zizo {

// A canonical Huffman code as deflate sends it: how many codes of each length, and the symbols
// in code order.
struct HuffmanCode {
  std::array<uint16_t, 16> count{};
  std::vector<uint16_t> symbol;

  // Builds the code from one length per symbol (0 = unused). False when the lengths
  // over-subscribe the code, or leave it incomplete with more than one code.
  bool Build(const uint8_t* lengths, int symbols);
};

// The two codes a compressed block is read with.
struct BlockCodes {
  HuffmanCode literals;   // literals, end of block and copy lengths
  HuffmanCode distances;  // copy distances
  bool last = false;      // the block's header marks it the stream's last

  static const BlockCodes& Fixed();
};

// One decoded symbol: a literal byte (`distance` 0) or a copy of `length` bytes from `distance`
// back.
struct DeflateSymbol {
  uint64_t bit = 0;  // where its code begins in the input
  uint16_t length = 0;
  uint16_t distance = 0;
  uint8_t literal = 0;
  uint32_t block = 0;  // which of the decoded blocks' codes it was read with, or kStoredBlock
  // Where the fields of its code lie, for reading single bits of it again: the bits of its
  // literal or length code, of the length's extra bits, of its distance code, and which
  // distance code that is.
  uint8_t code_bits = 0;
  uint8_t length_extra_bits = 0;
  uint8_t distance_bits = 0;
  uint8_t distance_code = 0;
};

// The bits a symbol's codes take in the input, extra bits included.
uint64_t SymbolBits(const DeflateSymbol& symbol);

enum class SymbolRead { Symbol, EndOfBlock, Broken };

// Reads the one symbol whose code begins at `bit` with `codes` (its `block` left 0), and where
// the next begins. A copy's distance is not checked against what came before.
SymbolRead ReadSymbolAt(std::string_view data, uint64_t bit, const BlockCodes& codes,
                        DeflateSymbol& symbol, uint64_t& next_bit);

// The first distance distance code `code` stands for, and how many extra bits follow it.
uint32_t DistanceBase(int code);
int DistanceExtraBits(int code);

// The block of a stored block's bytes, which no codes are read with.
inline constexpr uint32_t kStoredBlock = 0xffffffff;

// What one run of decoding gave.
struct DecodedRun {
  std::vector<DeflateSymbol> symbols;
  std::vector<BlockCodes> blocks;
  std::vector<uint8_t> headers;  // the type of each block header read (0 stored, 1 fixed, 2 own)
  uint64_t end_bit = 0;          // where decoding stopped: past the last block, or where it broke
  bool finished = false;         // the last block ended the stream
  uint64_t output = 0;           // bytes the symbols make
};

// The bytes the symbols of a run read from the stream's start make: every copy reaches back
// into them.
std::string DecodedText(const DecodedRun& run);

// Reads `data` from `bit`. Decoding runs to the end of the stream, breaks at the first code,
// block header or distance the stream cannot hold, or stops after `max_output` bytes or once
// `max_bits` bits have been read; `history` is how many bytes came before `bit`, for the distance
// check. With `within`, decoding starts inside a block read with those codes, as if its header
// had just been read. With `codes_first`, the first block must send its own codes: a header
// found at a guessed bit is believed only then, as random bits seldom make codes that fit.
DecodedRun DecodeDeflate(std::string_view data, uint64_t bit, uint64_t history,
                         const BlockCodes* within, uint64_t max_output, uint64_t max_bits,
                         bool codes_first = false);

}  // namespace zizo
