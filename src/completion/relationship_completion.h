// Relationships made to hold in a salvaged package: the package relationships and the document
// properties they name written anew when lost, and relationships to lost parts removed from
// every relationships part, with the presentation's list entries that used them; the
// relationships of a part that is lost are left out.
#pragma once

#include <filesystem>

#include "completion/package_parts.h"

namespace zizo::completion {

void CompleteRelationships(FolderEdits& folder);

}  // namespace zizo::completion
