// The repairs, each a thin face over its search: what it needs of the input, and what it mended.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "deflate/deflate_resync.h"
#include "salvage/repairs/bit_repair.h"
#include "salvage/repairs/lost_cr_search.h"
#include "salvage/repairs/repair.h"
#include "salvage/repairs/silent_flip.h"
#include "xml/shape_splice.h"

namespace zizo {

namespace {

// `compressed` with `bits` flipped, as a mend beginning at the byte of the first.
Mended Flipped(const std::string& compressed, std::initializer_list<uint64_t> bits) {
  // The bits are flipped in a copy, so `compressed` is left as it was; `at` is the byte of the
  // first bit listed, so bit 19 listed first gives byte 2, whatever the order of the bits.
  std::string data = compressed;
  for (uint64_t bit : bits) {
    FlipBit(data, bit);
  }
  Mended mended;
  mended.compressed = std::move(data);
  mended.at = *bits.begin() / 8;
  mended.corrected_bits = static_cast<int>(bits.size());
  return mended;
}

// Weighs the flip by the CRC-32 of a stream that inflates whole, so it needs no place where the
// damage shows.
class SilentFlipRepair final : public Repair {
 public:
  std::optional<Mended> Try(const RepairInput& input, WorkBudget& budget,
                            RunCheck run_flag) const override {
    if (const auto bit = FindSilentFlip(input.compressed, input.expected, budget, run_flag)) {
      return Flipped(input.compressed, {*bit});
    }
    return std::nullopt;
  }
};

class OneBitRepair final : public Repair {
 public:
  std::optional<Mended> Try(const RepairInput& input, WorkBudget& budget,
                            RunCheck run_flag) const override {
    // For a stream that breaks, the search takes the smaller checkpoint step kept for pair
    // searches.
    const bool broken = input.kind == DamageKind::StreamBroken;
    // ShowsAt is worked out on the first call and held; the trial count is not asked for.
    if (const auto bit = FindFlippedBit(input.compressed, input.expected, input.ShowsAt(), budget,
                                        run_flag, nullptr, broken)) {
      return Flipped(input.compressed, {*bit});
    }
    return std::nullopt;
  }
};

class TwoBitsRepair final : public Repair {
 public:
  std::optional<Mended> Try(const RepairInput& input, WorkBudget& budget,
                            RunCheck run_flag) const override {
    // The pair's search is bounded by where the damage shows and told whether the part is XML,
    // which may give it a later place to look back from.
    if (const auto pair = FindTwoFlippedBits(input.compressed, input.expected, input.ShowsAt(),
                                             input.is_xml, budget, run_flag)) {
      return Flipped(input.compressed, {pair->first, pair->second});
    }
    return std::nullopt;
  }
};

class TwoBitsWholeXmlRepair final : public Repair {
 public:
  std::optional<Mended> Try(const RepairInput& input, WorkBudget& budget,
                            RunCheck run_flag) const override {
    if (const auto pair =
            FindTwoFlipsInWholeXml(input.compressed, input.expected, budget, run_flag)) {
      return Flipped(input.compressed, {pair->first, pair->second});
    }
    return std::nullopt;
  }
};

class LostCrsRepair final : public Repair {
 public:
  std::optional<Mended> Try(const RepairInput& input, WorkBudget& budget,
                            RunCheck run_flag) const override {
    // PutBackLostCrs gives nothing unless `lost` is 1 or 2, so an input that leaves `lost` at 0
    // mends nothing.
    std::optional<std::string> restored =
        PutBackLostCrs(input.compressed, input.lost, input.expected, budget, run_flag);
    if (!restored) {
      return std::nullopt;
    }
    // The CR search does not report where it put the bytes back, so `at` stays 0.
    Mended mended;
    mended.compressed = std::move(restored);
    mended.restored_crs = input.lost;
    return mended;
  }
};

// Shapes and text that follow the damage in a deflated slide, read again past it and put back
// into what was recovered before it.
class ReadPastDamageRepair final : public Repair {
 public:
  std::optional<Mended> Try(const RepairInput& input, WorkBudget& budget,
                            RunCheck run_flag) const override {
    // Without a closing shape tree in the recovered text there is nowhere to splice what is read
    // past the damage.
    if (input.recovered == nullptr || input.recovered->find("</p:spTree>") == std::string::npos) {
      return std::nullopt;  // no slide's shape tree to take them
    }
    const DamagedStream stream{input.compressed, true, input.expected.uncompressed,
                               input.largest_text};
    // The stream is resumed bounded by the part's size and by `largest_text`.
    const std::optional<ResumedText> resumed = ResumeAfterDamage(stream, budget, run_flag);
    if (!resumed) {
      return std::nullopt;
    }
    SplicedShapes spliced = SpliceShapes(*input.recovered, {resumed->text}, kUnknownByte);
    // A splice that added no shape, run or cut piece changed nothing, so it is not offered as a
    // mend.
    if (spliced.shapes + spliced.runs + spliced.pieces == 0) {
      return std::nullopt;
    }
    Mended mended;
    mended.text = std::move(spliced.xml);
    // The mend begins at the byte holding the bit where reading resumed: bit 8195 gives byte 1024.
    mended.at = resumed->resumed_bit / 8;
    mended.shapes = spliced.shapes;
    mended.runs = spliced.runs;
    mended.cut_runs = spliced.pieces;
    return mended;
  }
};

}  // namespace

uint64_t RepairInput::ShowsAt() const {
  // For a broken stream the break found while reading is used as it stands; for other kinds the
  // inflated output, or its XML, is examined once and the answer kept in `shows_`.
  if (!shows_) {
    std::optional<uint64_t> where = kind == DamageKind::StreamBroken
                                        ? std::optional<uint64_t>(breaks_at)
                                        : WhereDamageShows(compressed, is_xml);
    // Nothing tells where: the search starts at the end.
    shows_ = where.value_or(compressed.size() - 1);
  }
  return *shows_;
}

// Each repair is a function-local static, built on the first call and shared by every later one;
// ReadPastDamage breaks out of the switch to the last return.
const Repair& RepairOf(RepairId id) {
  static const SilentFlipRepair silent_flip;
  static const OneBitRepair one_bit;
  static const TwoBitsRepair two_bits;
  static const TwoBitsWholeXmlRepair two_bits_whole_xml;
  static const LostCrsRepair lost_crs;
  static const ReadPastDamageRepair read_past_damage;
  switch (id) {
    case RepairId::SilentFlip:
      return silent_flip;
    case RepairId::OneBit:
      return one_bit;
    case RepairId::TwoBits:
      return two_bits;
    case RepairId::TwoBitsWholeXml:
      return two_bits_whole_xml;
    case RepairId::LostCrs:
      return lost_crs;
    case RepairId::ReadPastDamage:
      break;
  }
  return read_past_damage;
}

}  // namespace zizo
