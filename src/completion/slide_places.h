// Every slide keeps its place in the deck: a slide lost with nothing left of it is written anew
// as an empty slide on its layout, a surviving slide that the slide list lost is put back into
// it, and a slide whose layout was lost is given another one of the package.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "completion/package_parts.h"

namespace zizo::completion {

void KeepSlidePlaces(FolderEdits& folder);

// Slides that salvage found and lost (`lost`: part names, '/'-separated) keep their places as
// empty slides too, before the presentation's lists are completed: a presentation part written
// anew, or one whose relationships were lost, then lists them in their places.
void KeepLostSlidePlaces(FolderEdits& folder, const std::set<std::string>& lost);

}  // namespace zizo::completion
