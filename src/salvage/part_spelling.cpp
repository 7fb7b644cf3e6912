// The first spelling of each part name.
#include "salvage/part_spelling.h"

#include "salvage/part_kind.h"

namespace zizo {

std::string PartSpelling::Canonical(const std::string& name) {
  std::string folded;     // the prefix read so far, in lower case
  std::string canonical;  // the same prefix as first spelled
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) {
      end = name.size();
    }
    for (size_t i = start; i < end; ++i) {
      folded += AsciiLower(name[i]);
    }
    // A prefix seen before gives its first spelling; a new one is spelled as here.
    if (const auto seen = first_.find(folded); seen != first_.end()) {
      canonical = seen->second;
    } else {
      canonical.append(name, start, end - start);
      first_.emplace(folded, canonical);
    }
    if (end == name.size()) {
      break;
    }
    folded += '/';  // either separator parts the same folders
    canonical += name[end];
    start = end + 1;
  }
  return canonical;
}

}  // namespace zizo
