// A deck's outcome in the words a user reads: the slides by number in ranges ("Slides 1–11 and
// 25 are empty"), what is lost or damaged on which slide, the design, the notes and the macros.
// Each sentence is one line; its colour says whether it tells of a loss.
#pragma once

#include <string>
#include <vector>

#include "jobs/deck_outcome.h"
#include "jobs/findings_text.h"

namespace zizo {

// "1–11 and 25", "3, 5 and 7": slide numbers in order, runs of three or more as ranges.
std::string NumberRanges(std::vector<int> numbers);

// `otherLosses`: the package lost parts that are none of the slides, what they show, the design
// or the macros (the summary counts them); the closing sentence says so in place of "Nothing of
// the deck was lost."
std::vector<LogText> OutcomeSentences(const DeckOutcome& outcome, bool otherLosses = false);

}  // namespace zizo
