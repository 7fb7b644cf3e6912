// Where one package ends and another begins in a file that holds two: a package followed by
// another whole one (a copy appended by mistake, a mix-up on disk). The parts of the second must
// neither replace nor join the first's.
#pragma once

#include <cstdint>
#include <string>

#include "zip/scan_source.h"

namespace zizo {

// Whether a valid end-of-central-directory record starts at `offset`: both disk numbers 0, the
// same entry count on the disk and in all, a directory that fits before the record, and a
// comment that fits in the file.
bool IsEndRecordAt(ScanSource& source, uint64_t offset);

class PackageBoundary {
 public:
  // A valid end record of the package whose parts were found so far.
  void NoteEndRecord() { ended_ = parts_ > 0; }

  // Called for each local header in file order with its entry name (backslash-separated):
  // true when it begins another package. That is a header after the end record of a package
  // with parts, or a second "[Content_Types].xml" or "_rels\.rels".
  bool BeginsAnotherPackage(const std::string& entryName);

 private:
  int parts_ = 0;
  bool ended_ = false;
  bool seen_content_types_ = false;
  bool seen_root_relationships_ = false;
};

}  // namespace zizo
