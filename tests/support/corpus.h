// The real packages in the shared corpus folder beside the clone, when it is there.
#pragma once

#include <filesystem>
#include <vector>

namespace zizo::testing {

// Every presentation (.pptx, .pptm), template (.potx) and show (.ppsx) of `folder`, sorted; empty
// when the folder is missing.
std::vector<std::filesystem::path> CorpusFiles(const std::filesystem::path& folder);

}  // namespace zizo::testing
