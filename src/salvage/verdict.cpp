// What becomes of a part.
#include "salvage/verdict.h"

namespace zizo {

namespace {

Verdict Kept(EntryCheck check, const EntryReading& reading) {
  return {Action::Keep, check, reading.damage, reading.at, reading.conflict};
}

Verdict Lost(Damage damage, uint64_t at, std::optional<Conflict> conflict) {
  return {Action::Lose, EntryCheck::Lost, damage, at, conflict};
}

// An XML part that is damaged keeps what came before the damage, made whole: too large to hold,
// or with nothing before the damage that could be, it is lost.
Verdict TextMadeWhole(Damage damage, uint64_t at, const std::optional<Conflict>& conflict,
                      const TextState& text) {
  if (text.too_large) {
    return Lost(Damage::TooLargeToRecover, at, std::nullopt);
  }
  if (!text.recovered) {
    return {Action::RecoverText, EntryCheck::Partial, damage, at, conflict};
  }
  if (!*text.recovered) {
    return Lost(damage, at, conflict);
  }
  return {Action::Keep, EntryCheck::Partial, damage, at, conflict};
}

// Data that came out whole by its own measure, yet is damaged: a binary part is kept as found
// (a picture damaged at one spot still shows most of itself); an XML part only when it parses.
Verdict DamagedWhole(const EntryReading& reading, const PartKind& kind, const TextState& text) {
  if (kind.xml && !text.parses) {
    return TextMadeWhole(Damage::NotWellFormed, reading.at, reading.conflict, text);
  }
  return Kept(EntryCheck::CrcMismatch, reading);
}

}  // namespace

Verdict Judge(const EntryReading& reading, const PartKind& kind, const TextState& text) {
  switch (reading.end) {
    case ReadEnd::Whole:
      return Kept(EntryCheck::Good, reading);
    case ReadEnd::Corrected:
      return Kept(EntryCheck::Corrected, reading);
    case ReadEnd::Unchecked:
      // Nothing to check it by: an XML part is kept only when it parses.
      if (!kind.xml || text.parses) {
        return {Action::Keep, EntryCheck::NotChecked, Damage::NoCrc, 0, std::nullopt};
      }
      return TextMadeWhole(Damage::NotWellFormed, reading.at, std::nullopt, text);
    case ReadEnd::Damaged:
      return DamagedWhole(reading, kind, text);
    case ReadEnd::SizeChanged:
      // A picture or sound whose length changed still shows most of itself; bytes that only
      // looked like a header are nothing.
      if (kind.xml || kind.media) {
        return DamagedWhole(reading, kind, text);
      }
      return Lost(reading.damage, reading.at, reading.conflict);
    case ReadEnd::BrokenOff:
      // An XML part keeps what came before the damage, made whole; a picture, sound or movie
      // whose format reads a short file keeps what came out, as found; anything else is lost.
      if (kind.xml) {
        return TextMadeWhole(reading.damage, reading.at, reading.conflict, text);
      }
      if (kind.reads_when_cut_short && reading.produced > 0) {
        return Kept(EntryCheck::CrcMismatch, reading);
      }
      return Lost(reading.damage, reading.at, reading.conflict);
    case ReadEnd::Unusable:
      break;
  }
  return Lost(reading.damage, reading.at, reading.conflict);
}

bool WeighsItsText(ReadEnd end) {
  return end == ReadEnd::Unchecked || end == ReadEnd::Damaged || end == ReadEnd::SizeChanged;
}

}  // namespace zizo
