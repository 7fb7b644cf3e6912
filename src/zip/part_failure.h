// A part that the machine could not write: the damage of the input is not such a failure.
#pragma once

#include <string>

namespace zizo {

struct PartFailure {
  std::string entryName;  // as the entry table holds it
  int error = 0;          // errno
};

}  // namespace zizo
