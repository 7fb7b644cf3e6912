// What another package, found inside the file without an end record to bound it, takes of the
// parts read after it began. Its own parts are those whose names the deck has already (copies)
// and its root parts; a part of a name new to the deck is the deck's, unless the other
// package's relationships name it and the deck's own directory does not place it. A cluster of
// another file (a head of another deck) inside the deck then takes nothing of the deck's parts
// after it; a second package appended to a deck without its end record keeps its own parts.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "salvage/part_kind.h"
#include "salvage/part_sink.h"
#include "salvage/salvage_findings.h"

namespace zizo {

class OtherPackageParts {
 public:
  // The text of a relationships part read after the other package began: `theirs` when it is
  // one of the other package's parts, else one of the parts kept.
  void NoteRelationships(const std::string& entryName, const std::string& text, bool theirs);

  // The text of one of the deck's relationships parts, kept before the other package began: a
  // part lost after it that the deck names may be the deck's. Read only if another package
  // begins.
  void NoteDeckRelationships(const std::string& entryName, std::string text) {
    deck_relationships_[RelationshipKey(entryName)] = std::move(text);
  }

  // The part whose local header is at `header`, of a name new to the deck, kept after the other
  // package began.
  void NoteKept(uint64_t header) { kept_after_.insert(header); }

  struct LeftOut {
    int staying = 0;                 // parts found after the other package began, kept
    std::vector<std::string> names;  // the parts left out as the other package's
  };
  // Leaves out the parts kept after the other package began that its relationships name (and
  // the relationships of those parts, and what they name), but for those the deck's central
  // directory places at their header (`placed`), and for those the deck's own relationships
  // name too when no other entry of their name (`shadowed`, as RelationshipKey gives them) was
  // found to take their place and their header lies outside the other package's extent as its
  // own end record gives it (`inside_theirs`): whose they are is then in doubt, and a whole part
  // is not left out on a guess.
  LeftOut LeaveOutTheirs(SalvageFindings& findings, const std::set<uint64_t>& placed,
                         const std::set<std::string>& shadowed,
                         const std::function<bool(uint64_t)>& inside_theirs, PartStore& store,
                         std::unordered_map<std::string, EntryCheck>& kept);

 private:
  // Adds the internal targets of the relationships part `key` (as RelationshipKey gives it)
  // to `names`.
  static void AddTargets(const std::string& key, const std::string& text,
                         std::set<std::string>& names);

  std::set<uint64_t> kept_after_;
  // Relationships parts' text by RelationshipKey: the deck's, read before the other package
  // began; the other package's; and those of parts kept after it began.
  std::map<std::string, std::string> deck_relationships_;
  std::map<std::string, std::string> their_relationships_;
  std::map<std::string, std::string> kept_relationships_;
};

}  // namespace zizo
