// A repair: one technique that may make a damaged entry's data whole again. It is given what
// the reading found (the data as the file holds it, what its witnesses expect, the kind of
// damage and where it shows) and a share of the file's budget, and returns what it mended, or
// nothing. A repair never keeps or loses a part: the entry's salvage checks what it mended and
// decides.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/run_flag.h"
#include "platform/work_budget.h"
#include "salvage/repairs/bit_repair.h"

namespace zizo {

// What kind of damage an entry's data shows, which decides the repairs tried (repair_plan).
enum class DamageKind : uint8_t {
  StreamBroken,      // the deflate stream breaks before the data's end
  WholeButOtherCrc,  // the stream inflates whole, but not to its CRC-32 (or not to its length)
  ShortByFewBytes,   // the data ends a byte or two before its header says
  XmlCut,            // damaged XML, of which what came before the damage was made whole
};

// The repairs there are.
enum class RepairId : uint8_t {
  SilentFlip,       // a flip that keeps the codes in step, weighed by the CRC-32
  OneBit,           // one flipped bit, tried back from where the damage shows
  TwoBits,          // two flipped bits of a stream that breaks
  TwoBitsWholeXml,  // two flipped bits of a stream that inflates whole to XML that is not
  LostCrs,          // CR bytes a text-mode transfer took, put back
  ReadPastDamage,   // a slide's shapes and text after the damage, read again and put back
};

struct RepairInput {
  RepairInput(const std::string& compressed, ExpectedData expected, DamageKind kind, bool is_xml)
      : compressed(compressed), expected(expected), kind(kind), is_xml(is_xml) {}

  // The entry's data as the file holds it (for ShortByFewBytes: up to where it ends).
  const std::string& compressed;
  ExpectedData expected;
  DamageKind kind;
  bool is_xml;
  // For StreamBroken: the byte of `compressed` at which the stream breaks.
  uint64_t breaks_at = 0;
  // For ShortByFewBytes: how many bytes the data is short by.
  int lost = 0;
  // For XmlCut: the part's text made whole from what came before the damage (the stream ends
  // where its entry does; `expected` gives the part's size), and the most text it may make.
  const std::string* recovered = nullptr;
  uint64_t largest_text = 0;

  // Where the damage shows in `compressed`: where it breaks, or where its XML first goes
  // wrong, or its last byte when nothing tells. Worked out once, when a repair first asks.
  uint64_t ShowsAt() const;

 private:
  mutable std::optional<uint64_t> shows_;
};

// What a repair mended.
struct Mended {
  // The entry's data set right: the caller checks that it inflates to what was expected.
  std::optional<std::string> compressed;
  // Or the part's text, in place of what was recovered.
  std::optional<std::string> text;
  uint64_t at = 0;  // the byte of the data where the mend begins
  int corrected_bits = 0;
  int restored_crs = 0;
  uint64_t taken_out = 0;                  // bytes of another file taken out of the data from `at`
  int shapes = 0, runs = 0, cut_runs = 0;  // read past the damage and put back
};

class Repair {
 public:
  virtual ~Repair() = default;
  virtual std::optional<Mended> Try(const RepairInput& input, WorkBudget& budget,
                                    RunCheck run_flag) const = 0;
};

// The repair of `id`.
const Repair& RepairOf(RepairId id);

}  // namespace zizo
