// Naming a file that is no deck.
#include "jobs/foreign_file_text.h"

#include <string>

namespace zizo {

namespace {

// Zero counts as plural, so 0 gives "0 bytes", 1 gives "1 byte" and 2048 gives "2048 bytes"; the
// Pointer case calls it only for a size above zero.
std::string Bytes(uint64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// What the file is, after its path.
std::string WhatItIs(const ForeignFile& file) {
  // Every listed kind returns its own text, which starts with a space to follow the path.
  // OtherCompound and LockFile add `detail` in parentheses only when it is not empty.
  switch (file.kind) {
    case ForeignKind::Encrypted:
      return " is protected by a password, not damaged: open it with its password in the office "
             "suite; without the password nothing of it can be read";
    case ForeignKind::OldPresentation:
      return " is an older binary presentation, not a package: open it in the office suite, "
             "which converts it";
    case ForeignKind::OtherCompound:
      return " is a binary office file of another kind" +
             (file.detail.empty() ? std::string() : " (" + file.detail + ")") +
             ", not a presentation package";
    case ForeignKind::UnreadCompound:
      return " is a binary office file (an older binary document or a password-protected one) "
             "whose directory could not be read, not a presentation package: open it in the "
             "office suite";
    case ForeignKind::LockFile:
      return " is a lock file the office suite leaves while a presentation is open" +
             (file.detail.empty() ? std::string() : " (by " + file.detail + ")") +
             ", not the presentation: the presentation is the file of the same name without "
             "\"~$\"";
    case ForeignKind::Pointer:
      return " is a pointer to the presentation kept elsewhere" +
             (file.size > 0 ? " (" + Bytes(file.size) + ")" : std::string()) +
             ", not the presentation: fetch the real file from the version-control system that "
             "keeps it";
    // An empty file and a file of only zero bytes are told apart by `size`: 0 says "(it is
    // empty)", and 512 says "(512 zero bytes)".
    case ForeignKind::NoData:
      return file.size == 0 ? std::string(
                                  " holds no data (it is empty): the copy or download "
                                  "never wrote it")
                            : " holds no data (" + std::to_string(file.size) +
                                  " zero bytes): the copy or download never wrote it";
    case ForeignKind::WebPage:
      return " is a web page, not a presentation: download it again";
    case ForeignKind::Text:
      return " is a text file, not a presentation";
    case ForeignKind::OtherPackage:
      return " is a package of another kind (" + file.detail + "), not a presentation";
  }
  // Reached only for a kind value outside the listed cases, since each case returns.
  return " is not a presentation";
}

}  // namespace

// Every kind ends with the same tail and the same colour. For example, Text gives " is a text
// file, not a presentation; it is not repaired....\r\n" in red.
LogText ForeignFileText(const ForeignFile& file) {
  return {WhatItIs(file) + "; it is not repaired....\r\n", kRed};
}

}  // namespace zizo
