// Turning salvaged entry names into paths that stay inside a folder.
#include "platform/entry_path.h"

namespace zizo {

// A name that is empty or made only of separators, dots and double dots gives an empty list; for
// example "a\\..\\b" gives {"a", "b"}.
std::vector<std::string> SafeEntryComponents(std::string_view backslash_name) {
  std::vector<std::string> components;
  size_t start = 0;
  // Using <= makes the loop visit the text after the last backslash too: for "\\..\\a\\" the parts
  // are "", "..", "a" and "", and only "a" is kept.
  while (start <= backslash_name.size()) {
    size_t end = backslash_name.find('\\', start);
    if (end == std::string_view::npos) {
      end = backslash_name.size();
    }
    std::string_view part = backslash_name.substr(start, end - start);
    if (!part.empty() && part != "." && part != "..") {
      components.emplace_back(part);
    }
    start = end + 1;
  }
  return components;
}

std::string FileNamePart(std::string_view path) {
  size_t slash = path.rfind('/');
  // A path ending in '/' gives an empty name, because substr at the very end returns nothing.
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace zizo
