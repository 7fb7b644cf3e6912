// The few facts a repair needs of a compound file (the container of the office suite's older
// binary documents and of its password-protected packages): which streams its directory names.
// Only the header and the directory's sector chain are read, and no more than a bounded number
// of sectors, so a damaged or crafted file costs no more than a few reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zip/scan_source.h"

namespace zizo {

// The eight bytes every compound file begins with.
bool BeginsCompoundFile(ScanSource& source);

struct CompoundDirectory {
  // False when the header or the directory chain could not be followed (a damaged file): the
  // names then hold what was read before.
  bool read = false;
  std::vector<std::string> names;  // the directory's entry names, in UTF-8, in directory order

  bool Names(const std::string& name) const;
};

// Reads the directory of the compound file `source` holds.
CompoundDirectory ReadCompoundDirectory(ScanSource& source);

}  // namespace zizo
