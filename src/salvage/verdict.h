// What becomes of a part, decided from what the reading of its entry found and what kind of part
// it is: kept whole, set right, kept unchecked, kept damaged as found, its text made whole from
// what came before the damage, or lost with the reason. A pure function of its inputs: nothing
// here reads a byte, and only the entry's salvage keeps or discards a part.
#pragma once

#include <cstdint>
#include <optional>

#include "salvage/part_kind.h"
#include "salvage/salvage_findings.h"

namespace zizo {

// How the reading of an entry's data ended.
enum class ReadEnd : uint8_t {
  Whole,        // its bytes give the CRC-32 a witness states
  Corrected,    // a repair's mend gives it
  Unchecked,    // it came out by its own measure, with no CRC-32 to check it by
  Damaged,      // it came out whole by its own measure, but not as its witnesses say
  SizeChanged,  // stored data measured to the next record, of another length and CRC-32
  BrokenOff,    // it broke off, or does not fit its entry
  Unusable,     // nothing of it can be used, whatever the part
};

// What the reading found, as one value: how it ended, the damage and where it shows, the two
// witnesses that disagree, and how many bytes of the part came out.
struct EntryReading {
  ReadEnd end = ReadEnd::Unusable;
  Damage damage = Damage::None;
  uint64_t at = 0;  // the byte of the file where the damage shows
  std::optional<Conflict> conflict;
  uint64_t produced = 0;
};

// What is known of an XML part's text when it is judged.
struct TextState {
  bool parses = false;     // the bytes that came out are well-formed XML
  bool too_large = false;  // larger than salvage holds to make whole
  // Whether what came before the damage was made whole; nothing until it was tried.
  std::optional<bool> recovered;
};

enum class Action : uint8_t {
  Keep,         // keep the part (or its text made whole) with `check`
  RecoverText,  // make its text whole from what came before the damage, then judge again
  Lose,
};

struct Verdict {
  Action action = Action::Lose;
  EntryCheck check = EntryCheck::Lost;
  Damage damage = Damage::None;
  uint64_t at = 0;
  std::optional<Conflict> conflict;
  bool operator==(const Verdict&) const = default;
};

Verdict Judge(const EntryReading& reading, const PartKind& kind, const TextState& text);

// Whether Judge weighs whether an XML part's text parses, for a reading that ended so: only
// then need it be parsed.
bool WeighsItsText(ReadEnd end);

}  // namespace zizo
