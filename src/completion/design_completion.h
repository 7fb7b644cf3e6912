// The design of a deck made to hold when the damage took part of it, so that the slides that
// survived open: slides left without any master get a plain theme, master and blank layout; a
// master left without layouts gets a blank layout, one left without its theme the plain theme;
// a layout whose master was lost is given a surviving one.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "completion/package_parts.h"

namespace zizo::completion {

// `damaged` says that salvage found parts damaged or lost: a deck that came through whole keeps
// its own design as it was made.
void CompleteDesign(FolderEdits& folder, bool damaged = false);

}  // namespace zizo::completion
