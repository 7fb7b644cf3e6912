// Files people bring to a repair tool that are no damaged deck at all: a password-protected or
// older binary document, a lock file, a version-control pointer, an empty file, a web page, a
// package of another kind. Each is told by its first bytes (or, for another package, by the
// names of the parts the scan found), so it is named for what it is rather than scanned for
// damage that is not there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/run_flag.h"
#include "zip/entry_table.h"
#include "zip/scan_source.h"

namespace zizo {

enum class ForeignKind : uint8_t {
  Encrypted,        // a compound file holding an encrypted package: protected by a password
  OldPresentation,  // a compound file with the older binary presentation's stream
  OtherCompound,    // a compound file of another kind; `detail` names it where it is known
  UnreadCompound,   // the compound file's signature, but its directory could not be read
  LockFile,         // the office suite's lock file; `detail` is the user name it holds, if any
  Pointer,          // a version-control pointer; `size` is the size of the file it points to
  NoData,           // nothing but zero bytes (or none); `size` is the file's size
  WebPage,          // a web page (an error page saved under the deck's name)
  Text,             // another text file
  OtherPackage,     // a ZIP package of another kind; `detail` names the kind
};

struct ForeignFile {
  ForeignKind kind = ForeignKind::Text;
  uint64_t size = 0;
  std::string detail;
};

// What `source` is when it is plainly no deck, from its first bytes and the name of the file
// (`file_name`, without its folder). Nothing when it may hold a package, damaged or not: a file
// with a ZIP record's signature anywhere in it is always scanned. Reads at most the first
// 4 KiB and the compound file's directory, except for a file of zeros or text, which is read
// to its end for a signature; nothing as well when the run flag stops that read.
std::optional<ForeignFile> RecogniseForeignFile(ScanSource& source, std::string_view file_name,
                                                RunCheck run_flag);

// What the package whose parts the scan found in `entries` is, when the names show it is a
// package of another kind: a word-processing document, a workbook, a drawing, an OpenDocument
// file, a plain archive. Nothing when a part of a presentation is among them, or when the names
// do not tell (a package that lost its main parts to the damage is repaired as before).
std::optional<ForeignFile> RecogniseOtherPackage(const EntryTable& entries);

}  // namespace zizo
