// The log's words for a file that is no deck: what it is, and what the user can do instead.
#pragma once

#include "jobs/findings_text.h"
#include "salvage/foreign_file.h"

namespace zizo {

// One red line, after the file's path, that ends by saying the file is not repaired.
LogText ForeignFileText(const ForeignFile& file);

}  // namespace zizo
