// Pictures of a repaired presentation, found by file name below its work folder: copied into a
// media folder on save, and one of them chosen for the preview.
#pragma once

#include <string>
#include <string_view>

#include "engine/view_ops.h"

namespace zizo {

// A picture is a file whose extension is jpg, bmp, png, gif, emf or jpeg, in any case.
bool IsPictureFile(std::string_view path);

// Copies every picture below `sourceFolder` into `mediaFolder`, side by side (a later picture
// of the same name replaces an earlier one). Returns 1.
int CopyMediaFiles(const std::string& sourceFolder, const std::string& mediaFolder);

// Hands the first picture found below `folder` (depth first, in listing order) to the preview
// box and sets `previewFound`. Returns 1 when a picture was found.
int FindPreviewImage(ViewOps& view, const std::string& folder, int32_t& previewFound);

// A row was clicked: previews its thumbnail ("Thumbnails/thumbnail.png") or its first picture,
// or says that it has none (state 4) or that nothing is repaired yet (state 5).
int OnPreviewItem(ViewOps& view, int row, const std::string& workRoot, int32_t& previewFound);

}  // namespace zizo
