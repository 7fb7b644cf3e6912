// A file sent through a text-mode transfer has every LF byte turned into CR LF: its ZIP records
// are still there, but every size, offset and stream is off by the bytes added. The transfer can
// be undone exactly when the file holds no LF that is not after a CR.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/run_flag.h"
#include "platform/unique_fd.h"
#include "zip/scan_source.h"

namespace zizo {

struct UndoneTransfer {
  UniqueFd fd;  // an unnamed temporary file holding the file as it was before the transfer
  uint64_t length = 0;
};

struct TextModeUndo {
  bool damaged = false;  // the file shows a text-mode transfer
  // The file as it was, when `damaged` and it could be written; else `error` says why not
  // (errno, or kErrFreeSpaceReserve).
  std::optional<UndoneTransfer> undone;
  int error = 0;
  bool stopped = false;  // the run flag ended the undoing
};

// Whether `source` was damaged by a text-mode transfer: it holds a local header, at least one
// CR LF and no bare LF, and its records do not fit as they stand (a package whose stored text
// has CR LF line ends fits). When it was, the file with every CR LF back to LF, written to an
// unnamed file in the temporary-files folder.
TextModeUndo UndoTextModeTransfer(ScanSource& source, RunCheck run_flag);

}  // namespace zizo
