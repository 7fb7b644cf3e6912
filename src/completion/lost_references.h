// References to lost parts made to hold in the parts that survived: a reader refuses a part
// that uses a relationship id its relationships do not hold (the relationship went with a lost
// part, or the relationships were lost and written anew). What a viewer can still see is kept:
// a picture whose image is lost keeps its place and size as a placeholder picture, a lost chart
// or diagram the same; a link to a lost part loses its link; a list entry of a lost part goes.
// Each part changed is one edit that says what became of its references.
#pragma once

#include "completion/package_parts.h"

namespace zizo::completion {

void KeepLostReferencesVisible(FolderEdits& folder);

}  // namespace zizo::completion
