// Every slide keeps its place in the deck: a slide lost with nothing left of it is written anew
// as an empty slide on its layout, a surviving slide that the slide list lost is put back into
// it, and a slide whose layout was lost is given another one of the package.
#pragma once

#include <filesystem>

#include "completion/package_parts.h"

namespace zizo::completion {

void KeepSlidePlaces(FolderEdits& folder);

}  // namespace zizo::completion
