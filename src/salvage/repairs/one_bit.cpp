// A deflate stream damaged by one flipped bit is made whole again.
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
  // A namespace error shows where its tag starts, yet the damage may be in the tag's own
  // attributes (a declaration of the prefix it uses): it shows by the tag's end at the latest.
  const size_t tag_end = output.find('>', undamaged);
  const size_t shows = tag_end == std::string::npos ? output.size() : tag_end;
  for (const auto& [input, produced] : progress) {
    if (produced > shows)
      return input;
  }
  return compressed.size() - 1;
}

}  // namespace zizo
