// What a deep repair made of a deck, as a user counts it.
#include "jobs/deck_outcome.h"

#include <algorithm>
#include <map>
#include <set>

#include "salvage/part_kind.h"
#include "xml/part_names.h"

namespace zizo {

namespace {

// Searching backwards from position 0 can only match at 0, so this is a prefix test.
bool StartsWith(const std::string& name, const char* head) {
  return name.rfind(head, 0) == 0;
}

// What the salvage and completion found of the package's parts, by lower-case stored name.
class PartStates {
 public:
  // Every name is stored and looked up through RelationshipKey, so the salvage's and completion's
  // spellings of a part meet on one key; a later finding with the same key overwrites the earlier
  // check.
  explicit PartStates(const FileFindings& findings) {
    for (const PartFinding& part : findings.salvage.parts) {
      checks_[RelationshipKey(part.name)] = part.check;
    }
    for (const std::string& part : findings.completion.lostAndWrittenAnew) {
      anew_.insert(RelationshipKey(part));
    }
    for (const CompletionEdit& edit : findings.completion.edits) {
      if (edit.kind == EditKind::EmptySlide) {
        empty_.insert(RelationshipKey(edit.part));
      } else if (edit.kind == EditKind::WrittenAnew || edit.kind == EditKind::Replaced) {
        written_.insert(RelationshipKey(edit.part));
      } else if (edit.kind == EditKind::RelationshipDropped) {
        // Targets gather per relationships part, with duplicates kept.
        dropped_[RelationshipKey(edit.part)].push_back(edit.target);
      }
    }
  }

  EntryCheck CheckOf(const std::string& part) const {
    auto it = checks_.find(RelationshipKey(part));
    // A part the salvage never found reads as NotChecked, like one found without a check; only
    // Found tells the two apart.
    return it == checks_.end() ? EntryCheck::NotChecked : it->second;
  }
  bool Found(const std::string& part) const { return checks_.count(RelationshipKey(part)) > 0; }
  bool Damaged(const std::string& part) const {
    const EntryCheck check = CheckOf(part);
    return check == EntryCheck::Partial || check == EntryCheck::CrcMismatch;
  }
  bool FoundAndLost(const std::string& part) const { return Found(part) && !IsKept(CheckOf(part)); }
  // Lost, whether found or only named by the deck's lists, and not written anew as itself.
  bool Lost(const std::string& part) const {
    return FoundAndLost(part) || anew_.count(RelationshipKey(part)) > 0;
  }
  bool Empty(const std::string& part) const { return empty_.count(RelationshipKey(part)) > 0; }
  bool WrittenAnew(const std::string& part) const {
    return written_.count(RelationshipKey(part)) > 0;
  }
  const std::vector<std::string>& DroppedFrom(const std::string& rels) const {
    // A static empty list, so the returned reference stays valid when nothing was dropped.
    static const std::vector<std::string> none;
    auto it = dropped_.find(RelationshipKey(rels));
    return it == dropped_.end() ? none : it->second;
  }
  const std::map<std::string, EntryCheck>& Checks() const { return checks_; }
  const std::set<std::string>& WrittenParts() const { return written_; }

 private:
  std::map<std::string, EntryCheck> checks_;
  std::set<std::string> anew_;
  std::set<std::string> empty_;
  std::set<std::string> written_;
  std::map<std::string, std::vector<std::string>> dropped_;
};

SlideState StateOf(const PartStates& states, const std::string& slide) {
  // An empty or rewritten slide is Empty whatever its check said.
  if (states.Empty(slide) || states.WrittenAnew(slide))
    return SlideState::Empty;
  switch (states.CheckOf(slide)) {
    case EntryCheck::Partial:
      return SlideState::InPart;
    case EntryCheck::CrcMismatch:
      return SlideState::Damaged;
    case EntryCheck::NotChecked:
      // Found and kept without a check: not called whole. (A slide the salvage never found is
      // in the folder only because completion wrote it, said above.)
      return states.Found(slide) ? SlideState::Unchecked : SlideState::Whole;
    default:
      return SlideState::Whole;
  }
}

SlideOutcome SlideOutcomeOf(const PartStates& states, const SlideContents& slide, int number) {
  SlideOutcome outcome;
  outcome.number = number;
  outcome.part = slide.part;
  outcome.state = StateOf(states, slide.part);
  const std::string rels = RelsPartOf(slide.part);
  // A slide already shown as Empty reports no lost links, even when its relationships part was
  // lost too.
  outcome.linksLost = outcome.state != SlideState::Empty && states.Lost(rels);
  std::set<std::string> said;
  std::set<std::string> shown;
  for (const SlideLink& link : slide.links) {
    const ShownKind kind = KindOfRelationship(link.type, link.target);
    // `shown` skips a repeated target by its exact text; `said` works by key, so one part spelled
    // two ways is listed once.
    if (kind == ShownKind::Other || !shown.insert(link.target).second)
      continue;
    // A placeholder completion made for a lost picture is no part the deck had.
    if (states.WrittenAnew(link.target) && !states.Found(link.target))
      continue;
    if (states.Damaged(link.target) && said.insert(RelationshipKey(link.target)).second)
      outcome.items.push_back({kind, link.target, ItemState::Damaged});
  }
  // A dropped target already reported Damaged through a link is not listed again as Lost: the
  // first state stays.
  for (const std::string& target : states.DroppedFrom(rels)) {
    const ShownKind kind = ShownKindOfPart(target);
    if (kind != ShownKind::Other && said.insert(RelationshipKey(target)).second)
      outcome.items.push_back({kind, target, ItemState::Lost});
  }
  return outcome;
}

// The caller passes a lower-case name, matching the lower-case folder prefixes; relationship parts
// below the folder never count.
bool IsDesignPart(const std::string& lower, const char* folder) {
  return StartsWith(lower, folder) && lower.find("/_rels/") == std::string::npos;
}

void AddDesign(const PartStates& states, DeckOutcome& outcome) {
  for (const std::string& part : states.WrittenParts()) {
    // Any slide master written anew or replaced makes the design Replaced.
    if (IsDesignPart(part, "ppt/slidemasters/"))
      outcome.design = DesignState::Replaced;
  }
  std::set<std::string> layouts;
  for (const auto& [part, check] : states.Checks()) {
    const bool bad =
        !IsKept(check) || check == EntryCheck::Partial || check == EntryCheck::CrcMismatch;
    if (bad && IsDesignPart(part, "ppt/slidelayouts/"))
      layouts.insert(part);
    if (bad && IsDesignPart(part, "ppt/theme/"))
      outcome.themeLost = true;
  }
  for (const std::string& part : states.WrittenParts()) {
    // Rewritten layouts count only when the salvage found them, so layouts completion made from
    // nothing are not losses; a rewritten theme counts either way.
    if (IsDesignPart(part, "ppt/slidelayouts/") && states.Found(part))
      layouts.insert(part);
    if (IsDesignPart(part, "ppt/theme/"))
      outcome.themeLost = true;
  }
  // The set counts a layout that was both bad and rewritten once.
  outcome.layoutsLost = static_cast<int>(layouts.size());
  // Replaced stays Replaced; only a Kept design can drop to PartLost.
  if (outcome.design == DesignState::Kept && (outcome.layoutsLost > 0 || outcome.themeLost))
    outcome.design = DesignState::PartLost;
}

// Pictures and the like lost or damaged that no slide's outcome names.
void AddElsewhere(const PartStates& states, DeckOutcome& outcome) {
  std::set<std::string> said;
  for (const SlideOutcome& slide : outcome.slides) {
    for (const ItemOutcome& item : slide.items)
      said.insert(RelationshipKey(item.part));
  }
  for (const auto& [part, check] : states.Checks()) {
    const ShownKind kind = ShownKindOfPart(part);
    // Checks() keys are already keys, so they compare directly with `said`; notes are never listed
    // here.
    if (kind == ShownKind::Other || kind == ShownKind::Notes || said.count(part) > 0)
      continue;
    // A part not kept is Lost even if its check also marked it damaged.
    if (!IsKept(check))
      outcome.elsewhere.push_back({kind, part, ItemState::Lost});
    else if (states.Damaged(part))
      outcome.elsewhere.push_back({kind, part, ItemState::Damaged});
  }
}

}  // namespace

int DeckOutcome::Count(SlideState state) const {
  return static_cast<int>(std::count_if(
      slides.begin(), slides.end(), [state](const SlideOutcome& s) { return s.state == state; }));
}

bool DeckOutcome::HasLosses() const {
  const bool slide_losses = std::any_of(slides.begin(), slides.end(), [](const SlideOutcome& s) {
    // Unchecked and InPart slides count as losses, as does Empty.
    return s.state != SlideState::Whole || s.linksLost || !s.items.empty();
  });
  return slide_losses || design != DesignState::Kept || !elsewhere.empty() || macrosLost ||
         macrosDamaged;
}

DeckOutcome DeckOutcomeOf(const FileFindings& findings, const std::string& folder) {
  DeckOutcome outcome;
  // For the plain scan the outcome stays empty: no slides, design Kept, nothing lost.
  if (!findings.Checked())
    return outcome;
  const PartStates states(findings);
  const DeckContents contents = ReadDeckContents(folder);
  int number = 0;
  for (const SlideContents& slide : contents.slides)
    outcome.slides.push_back(SlideOutcomeOf(states, slide, ++number));
  AddDesign(states, outcome);
  // Must run after the slides are filled, since it skips what they already name.
  AddElsewhere(states, outcome);
  outcome.macrosLost = states.Lost("ppt/vbaProject.bin");
  outcome.macrosDamaged = states.Damaged("ppt/vbaProject.bin");
  return outcome;
}

}  // namespace zizo
