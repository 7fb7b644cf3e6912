// Which of the parts completion wrote anew the deck had before the damage: a part its own lists
// name (an Override of its content types, a target of its relationships), or one every deck
// has. Such a part was lost, whether or not the salvage found a trace of it, and what it held
// (a slide's layout, the deck's design) is not what the new one holds.
#pragma once

#include <set>
#include <string>

#include "completion/package_parts.h"

namespace zizo::completion {

// The parts, in lower case, that the folder's content types and relationships name before
// completion changes them.
std::set<std::string> PartsNamedByTheFolder(const FolderEdits& folder);

// Whether every deck has a part of this name ('/'-separated): the package's content types and
// relationships, the presentation and its relationships, a slide's, layout's or master's
// relationships, and the design's master, layout and theme.
bool EveryDeckHas(const std::string& part);

// The parts of `edits` written anew (not as empty slides, which are said as such) that the deck
// had: named in `named` (lower case) or of a kind every deck has.
std::set<std::string> PartsLostAndWrittenAnew(const std::vector<CompletionEdit>& edits,
                                              const std::set<std::string>& named);

}  // namespace zizo::completion
