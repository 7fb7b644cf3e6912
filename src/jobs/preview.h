// The preview of a repaired row: its thumbnail, or the first picture of its work folder.
#pragma once

#include <cstdint>
#include <string>

#include "jobs/view_ops.h"

namespace zizo {

// Hands the first picture found below `folder` (depth first, in listing order) to the preview
// box and sets `previewFound`. Returns 1 when a picture was found.
int FindPreviewImage(ViewOps& view, const std::string& folder, int32_t& previewFound);

// Whether the repair into `folder` left a picture to preview: its thumbnail or any picture.
bool HasPreviewPicture(const std::string& folder);

// A row was clicked: previews its thumbnail ("Thumbnails/thumbnail.png") or its first picture,
// or says that it has none (state 4) or that nothing is repaired yet (state 5).
int OnPreviewItem(ViewOps& view, int row, const std::string& workRoot, int32_t& previewFound);

}  // namespace zizo
