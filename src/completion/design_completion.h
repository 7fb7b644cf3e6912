// The design of a deck made to hold when the damage took part of it, so that the slides that
// survived open: slides left without any master get a plain theme, master and blank layout; a
// master left without layouts gets a blank layout, one left without its theme the plain theme;
// a layout whose master was lost is given a surviving one.
#pragma once

#include <filesystem>

#include "completion/package_parts.h"

namespace zizo::completion {

void CompleteDesign(FolderEdits& folder);

}  // namespace zizo::completion
