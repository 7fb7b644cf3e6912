// The presentation part written anew when the damage took it: a "ppt/presentation.xml" that
// lists the surviving masters and slides (in slide-number order) with the usual slide size,
// and its relationships. A presentation part that survived without its relationships gets
// them anew, with its lists made to match.
#pragma once

#include <filesystem>

#include "completion/package_parts.h"

namespace zizo::completion {

void RebuildPresentation(FolderEdits& folder);

// The slide width that the shapes of the masters and layouts in `folder` fit: 9144000 (4:3)
// when they all fit in it, else (and when no shape gives its place) 12192000 (16:9).
long SlideWidthFor(const std::filesystem::path& folder, const PartList& parts);

}  // namespace zizo::completion
