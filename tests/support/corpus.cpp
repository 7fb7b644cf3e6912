// The real packages in the shared corpus folder.
#include "support/corpus.h"

#include <algorithm>

namespace zizo::testing {

std::vector<std::filesystem::path> CorpusFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  // With the error_code overload a missing folder yields an end iterator, so the result is empty
  // and the tests skip.
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    std::string ext = item.path().extension().string();
    if (ext == ".pptx" || ext == ".pptm" || ext == ".potx" || ext == ".ppsx")
      files.push_back(item.path());
  }
  // Sorting fixes the order, so the every-third picks choose the same decks on any filesystem.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace zizo::testing
