// The content types of a salvaged package: a well-formed "[Content_Types].xml" is kept and
// completed for the parts it does not cover; otherwise one is written from the parts present.
#pragma once

#include <filesystem>

#include "completion/package_parts.h"

namespace zizo::completion {

void CompleteContentTypes(FolderEdits& folder);

}  // namespace zizo::completion
