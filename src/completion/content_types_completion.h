// The content types of a salvaged package: a well-formed "[Content_Types].xml" is kept and
// completed for the parts it does not cover; otherwise one is written from the parts present.
#pragma once

#include <filesystem>

#include "completion/package_parts.h"

namespace zizo::completion {

// `fileName` (of the file repaired, or empty) gives the presentation's type by its extension.
void CompleteContentTypes(FolderEdits& folder, const std::string& fileName = {});

}  // namespace zizo::completion
