// A deck's outcome in the words a user reads.
#include "jobs/outcome_text.h"

#include <algorithm>
#include <map>
#include <set>

namespace zizo {

namespace {

// Joins the two ends of a range in NumberRanges, as in "1–11".
const char* kDash = "\u2013";

// "Slide 3" or "Slides 3 and 5".
std::string Slides(const std::vector<int>& numbers) {
  // The capitalised form starts a sentence. The singular is chosen by how many numbers are passed,
  // so {3, 4, 5} gives "Slides 3–5".
  return (numbers.size() == 1 ? "Slide " : "Slides ") + NumberRanges(numbers);
}

// The lower-case form goes mid-sentence, as in "on slides 4 and 6".
std::string slides(const std::vector<int>& numbers) {
  return (numbers.size() == 1 ? "slide " : "slides ") + NumberRanges(numbers);
}

// Collects numbers in the order of `outcome.slides`; NumberRanges sorts them anyway.
std::vector<int> NumbersIn(const DeckOutcome& outcome, SlideState state) {
  std::vector<int> numbers;
  for (const SlideOutcome& slide : outcome.slides) {
    if (slide.state == state)
      numbers.push_back(slide.number);
  }
  return numbers;
}

struct KindWords {
  const char* one;
  const char* many;
};

// Other falls through to the generic "part"/"parts". Notes use the same word for one and many.
KindWords WordsOf(ShownKind kind) {
  switch (kind) {
    case ShownKind::Picture:
      return {"picture", "pictures"};
    case ShownKind::Chart:
      return {"chart", "charts"};
    case ShownKind::Diagram:
      return {"diagram", "diagrams"};
    case ShownKind::SoundOrMovie:
      return {"sound or movie", "sounds and movies"};
    case ShownKind::Embedded:
      return {"embedded file", "embedded files"};
    case ShownKind::Notes:
      return {"notes", "notes"};
    case ShownKind::Other:
      break;
  }
  return {"part", "parts"};
}

// A placeholder shows where a lost picture, chart or diagram stood.
bool LeavesPlaceholder(ShownKind kind) {
  return kind == ShownKind::Picture || kind == ShownKind::Chart || kind == ShownKind::Diagram;
}

// Every sentence that tells of a loss is red.
LogText Loss(std::string text) {
  return {std::move(text), kRed};
}

// Writes one count line first, then a line naming the slides for each state in the order empty, in
// part, damaged, unchecked, whole. For 10 slides with 2 empty, this gives "Of 10 slides, 8 came
// back whole and 2 are empty.", then "Slides 3 and 7 are empty: ...", and a black line for the
// whole ones.
void AddSlideStates(const DeckOutcome& outcome, std::vector<LogText>& said) {
  const int total = static_cast<int>(outcome.slides.size());
  const int whole = outcome.Count(SlideState::Whole);
  const int in_part = outcome.Count(SlideState::InPart);
  const int damaged = outcome.Count(SlideState::Damaged);
  const int empty = outcome.Count(SlideState::Empty);
  const int unchecked = outcome.Count(SlideState::Unchecked);
  // With no slides, OutcomeSentences also adds no closing line, because it checks that `slides` is
  // not empty.
  if (total == 0) {
    said.push_back(Loss("The deck holds no slide."));
    return;
  }
  // When all slides are whole, a single black sentence replaces the count line, with its own
  // wording for one and for two slides.
  if (whole == total) {
    said.push_back({total == 1   ? std::string("The slide came back whole.")
                    : total == 2 ? std::string("Both slides came back whole.")
                                 : "All " + std::to_string(total) + " slides came back whole.",
                    kBlack});
    return;
  }
  std::vector<std::string> counts;
  if (whole > 0)
    counts.push_back(std::to_string(whole) + " came back whole");
  if (in_part > 0)
    counts.push_back(std::to_string(in_part) + " in part");
  if (damaged > 0)
    counts.push_back(std::to_string(damaged) + (damaged == 1 ? " is" : " are") + " damaged");
  if (empty > 0)
    counts.push_back(std::to_string(empty) + (empty == 1 ? " is" : " are") + " empty");
  if (unchecked > 0)
    counts.push_back(std::to_string(unchecked) + " could not be checked");
  said.push_back(
      Loss("Of " + Plural(total, "slide", "slides") + ", " + JoinedWithAnd(counts) + "."));
  if (empty > 0) {
    const std::vector<int> numbers = NumbersIn(outcome, SlideState::Empty);
    said.push_back(Loss(Slides(numbers) + (numbers.size() == 1 ? " is" : " are") +
                        " empty: the content was lost, and an empty slide keeps its place."));
  }
  if (in_part > 0) {
    const std::vector<int> numbers = NumbersIn(outcome, SlideState::InPart);
    said.push_back(Loss(Slides(numbers) + (numbers.size() == 1 ? " was" : " were") +
                        " recovered in part: what followed the damage is lost."));
  }
  if (damaged > 0) {
    const std::vector<int> numbers = NumbersIn(outcome, SlideState::Damaged);
    said.push_back(Loss(Slides(numbers) + (numbers.size() == 1 ? " is" : " are") +
                        " damaged: kept as found, it may show wrong or missing content."));
  }
  if (unchecked > 0) {
    const std::vector<int> numbers = NumbersIn(outcome, SlideState::Unchecked);
    said.push_back(Loss(Slides(numbers) + (numbers.size() == 1 ? " has" : " have") +
                        " no CRC-32 to be checked by: kept as found, nothing proves " +
                        (numbers.size() == 1 ? "it" : "them") + " whole."));
  }
  if (whole > 0) {
    const std::vector<int> numbers = NumbersIn(outcome, SlideState::Whole);
    said.push_back({Slides(numbers) + " came back whole.", kBlack});
  }
}

// One sentence covers every slide whose `linksLost` is set, whatever that slide's state.
void AddLinksLost(const DeckOutcome& outcome, std::vector<LogText>& said) {
  std::vector<int> numbers;
  for (const SlideOutcome& slide : outcome.slides) {
    if (slide.linksLost)
      numbers.push_back(slide.number);
  }
  if (!numbers.empty()) {
    said.push_back(Loss(Slides(numbers) + " lost the list of what " +
                        (numbers.size() == 1 ? "it shows" : "they show") +
                        ": any picture, chart or link on " + (numbers.size() == 1 ? "it" : "them") +
                        " is lost, and " + (numbers.size() == 1 ? "it" : "each") +
                        " may show another layout."));
  }
}

// "The picture on slide 17 is damaged.", "3 pictures on slides 4 and 6 are lost; a placeholder
// shows in their place."
void AddItems(const DeckOutcome& outcome, std::vector<LogText>& said) {
  using Key = std::pair<ShownKind, ItemState>;
  // For each kind and state, `slides_of` lists each slide once, since a slide's items arrive
  // together and only a new number is appended. `parts_of` holds distinct part names, so a picture
  // shown twice counts once.
  std::map<Key, std::vector<int>> slides_of;
  std::map<Key, std::set<std::string>> parts_of;
  for (const SlideOutcome& slide : outcome.slides) {
    for (const ItemOutcome& item : slide.items) {
      const Key key{item.kind, item.state};
      if (slides_of[key].empty() || slides_of[key].back() != slide.number)
        slides_of[key].push_back(slide.number);
      parts_of[key].insert(item.part);
    }
  }
  // Said in the order of the first slide each stands on.
  std::vector<std::pair<Key, std::vector<int>>> in_order(slides_of.begin(), slides_of.end());
  // Ties on the first slide keep the map's order, which is by kind and then by state. Lost
  // pictures on slides 4 and 6 follow damaged charts on slide 2.
  std::stable_sort(in_order.begin(), in_order.end(), [](const auto& a, const auto& b) {
    return a.second.front() < b.second.front();
  });
  for (const auto& [key, numbers] : in_order) {
    const auto [kind, state] = key;
    const int count = static_cast<int>(parts_of[key].size());
    const KindWords words = WordsOf(kind);
    std::string text;
    // Notes are named by their slides only, with no count.
    if (kind == ShownKind::Notes) {
      text = "The notes of " + slides(numbers) +
             (state == ItemState::Lost ? " are lost." : " are damaged.");
    } else {
      const bool one = count == 1;
      // The singular is chosen by the number of distinct parts, not slides. For example, 3 lost
      // pictures on slides 4 and 6 give "3 pictures on slides 4 and 6 are lost; a placeholder
      // shows in their place."
      text = (one ? std::string("The ") + words.one : std::to_string(count) + " " + words.many) +
             " on " + slides(numbers) + (one ? " is " : " are ") +
             (state == ItemState::Lost ? "lost" : "damaged");
      if (state == ItemState::Lost && LeavesPlaceholder(kind))
        text += one ? "; a placeholder shows in its place" : "; a placeholder shows in their place";
      text += ".";
    }
    said.push_back(Loss(text));
  }
}

// Replaced states the whole design is gone. PartLost lists the lost layouts and theme. Any other
// design state adds nothing.
void AddDesign(const DeckOutcome& outcome, std::vector<LogText>& said) {
  if (outcome.design == DesignState::Replaced) {
    said.push_back(
        Loss("The design (slide master, layouts and theme) was lost and replaced by a plain one: "
             "backgrounds, colours and fonts of the design are gone."));
    return;
  }
  if (outcome.design != DesignState::PartLost)
    return;
  std::vector<std::string> what;
  if (outcome.layoutsLost > 0)
    what.push_back(Plural(outcome.layoutsLost, "slide layout", "slide layouts"));
  if (outcome.themeLost)
    what.push_back("the theme (its colours and fonts)");
  said.push_back(Loss("Part of the design was lost or damaged: " + JoinedWithAnd(what) +
                      "; the slides use what is left of it or a plain one."));
}

// Items that stand on no slide get one sentence for each kind-and-state pair, in map order. Unlike
// AddItems, this counts items rather than distinct parts.
void AddElsewhere(const DeckOutcome& outcome, std::vector<LogText>& said) {
  using Key = std::pair<ShownKind, ItemState>;
  std::map<Key, int> counts;
  for (const ItemOutcome& item : outcome.elsewhere)
    ++counts[{item.kind, item.state}];
  for (const auto& [key, count] : counts) {
    const KindWords words = WordsOf(key.first);
    said.push_back(Loss(
        (count == 1 ? std::string("A ") + words.one : std::to_string(count) + " " + words.many) +
        " of the design or of no slide " + (count == 1 ? "is " : "are ") +
        (key.second == ItemState::Lost ? "lost." : "damaged.")));
  }
}

// A lost VBA project is reported instead of a damaged one; at most one macro sentence is added.
void AddMacros(const DeckOutcome& outcome, std::vector<LogText>& said) {
  if (outcome.macrosLost)
    said.push_back(Loss("The macros (the VBA project) were lost."));
  else if (outcome.macrosDamaged)
    said.push_back(Loss("The macros (the VBA project) are damaged and may not run."));
}

}  // namespace

// Works on its own copy: it sorts, drops duplicates, then walks runs of consecutive numbers. For
// example, {25, 3, 4, 5, 7, 8} becomes 3 4 5 7 8 25, which gives "3–5", "7", "8" and "25", joined
// as "3–5, 7, 8 and 25".
std::string NumberRanges(std::vector<int> numbers) {
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::vector<std::string> runs;
  for (size_t i = 0; i < numbers.size();) {
    size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
      ++j;
    // A gap of two or more indexes means at least three numbers, so the run is written as a range.
    // Runs of one or two are listed one by one.
    if (j - i >= 2) {
      runs.push_back(std::to_string(numbers[i]) + kDash + std::to_string(numbers[j]));
    } else {
      for (size_t k = i; k <= j; ++k)
        runs.push_back(std::to_string(numbers[k]));
    }
    // Resumes after the run just written, so each number is said once.
    i = j + 1;
  }
  return JoinedWithAnd(runs);
}

// Sentences follow the order slides, lost link lists, items, design, items of no slide, macros.
std::vector<LogText> OutcomeSentences(const DeckOutcome& outcome, bool otherLosses) {
  std::vector<LogText> said;
  AddSlideStates(outcome, said);
  AddLinksLost(outcome, said);
  AddItems(outcome, said);
  AddDesign(outcome, said);
  AddElsewhere(outcome, said);
  AddMacros(outcome, said);
  // The closing line is added only when the outcome reports no loss and the deck has slides.
  // `otherLosses` turns the green "nothing lost" into a red line that points to the details.
  if (!outcome.HasLosses() && !outcome.slides.empty()) {
    said.push_back(otherLosses ? Loss("The slides, what they show and the design came back, but "
                                      "other parts of the package were lost or damaged: the "
                                      "details list them.")
                               : LogText{"Nothing of the deck was lost.", kGreen});
  }
  return said;
}

}  // namespace zizo
