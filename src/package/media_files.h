// Pictures of a repaired presentation, found by file name below its work folder: copied into a
// media folder on save, and the first of them offered for the preview.
#pragma once

#include <string>
#include <string_view>

namespace zizo {

// A picture is a file whose extension is jpg, bmp, png, gif, emf or jpeg, in any case.
bool IsPictureFile(std::string_view path);

// Copies every picture below `sourceFolder` into `mediaFolder`, side by side (a later picture
// of the same name replaces an earlier one). Returns 1.
int CopyMediaFiles(const std::string& sourceFolder, const std::string& mediaFolder);

// The first picture below `folder` (depth first, in listing order); empty when there is none.
std::string FirstPictureBelow(const std::string& folder);

}  // namespace zizo
