// Turning salvaged entry names (backslash-separated) into paths that stay inside a folder,
// and the file-name part of a path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zizo {

// The components of a backslash-separated entry name that may be joined below a folder:
// empty, "." and ".." components are dropped, so a leading separator or a climb out of the
// folder cannot lead anywhere else.
std::vector<std::string> SafeEntryComponents(std::string_view backslash_name);

// The text after the last '/' of `path` (all of it when there is none).
std::string FileNamePart(std::string_view path);

}  // namespace zizo
