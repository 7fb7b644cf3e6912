// A part that could not be written, with the operating system's reason. Whether that is a
// failure of the machine (IsMachineFailure) or of the part (a name no file system holds) is the
// reader's to tell.
#pragma once

#include <string>

namespace zizo {

struct PartFailure {
  std::string entryName;  // as the entry table holds it, or the part's name in the package
  int error = 0;          // errno
  bool operator==(const PartFailure&) const = default;
};

}  // namespace zizo
