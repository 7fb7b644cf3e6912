// What a deep repair made of a deck, as a user counts it: each slide in presentation order
// whole, recovered in part, damaged or empty in a lost slide's place; the pictures, charts,
// sounds, movies and embedded files lost or damaged, on the slides they stand on; the notes;
// the design; the macros. Made from the findings and the completed work folder's own lists.
#pragma once

#include <string>
#include <vector>

#include "completion/deck_contents.h"
#include "jobs/file_findings.h"
#include "jobs/shown_kind.h"

namespace zizo {

enum class SlideState {
  Whole,      // its CRC-32 proves it, or set it right
  InPart,     // what came before the damage, made whole; what followed is lost
  Damaged,    // kept as found, though its bytes do not match its CRC-32
  Empty,      // lost: an empty slide keeps its place
  Unchecked,  // kept as found: there was no CRC-32 to check it by, so nothing proves it whole
};

enum class ItemState { Damaged, Lost };

struct ItemOutcome {
  ShownKind kind = ShownKind::Other;
  std::string part;
  ItemState state = ItemState::Lost;
  bool operator==(const ItemOutcome&) const = default;
};

struct SlideOutcome {
  int number = 0;  // 1 for the first slide of the presentation
  std::string part;
  SlideState state = SlideState::Whole;
  // Its relationships were lost and written anew: what pictures it showed cannot be known.
  bool linksLost = false;
  std::vector<ItemOutcome> items;  // what it shows or carries that is lost or damaged
};

enum class DesignState {
  Kept,
  PartLost,  // a layout or the theme was lost or damaged; the slides use what is left
  Replaced,  // no slide master survived: a plain master, layout and theme stand in its place
};

struct DeckOutcome {
  std::vector<SlideOutcome> slides;
  DesignState design = DesignState::Kept;
  int layoutsLost = 0;
  bool themeLost = false;
  // Lost or damaged pictures, charts, sounds and movies, and embedded files that no slide
  // shows: the design's, or those the slides' lost relationships named.
  std::vector<ItemOutcome> elsewhere;
  bool macrosLost = false;
  bool macrosDamaged = false;

  int Count(SlideState state) const;
  // Whether anything a user would miss is lost or damaged.
  bool HasLosses() const;
};

// The outcome of a deep repair whose completed work folder is `folder`.
DeckOutcome DeckOutcomeOf(const FileFindings& findings, const std::string& folder);

}  // namespace zizo
