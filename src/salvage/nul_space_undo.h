// A file re-saved by a text editor can have every zero byte turned into a space. Its records are
// all still in place, but every field that held a zero byte now holds 0x20, and every part's data
// that held one is changed. Where a record's field can only have held zero the zero goes back;
// where a field could have held either (a CRC-32, a size, an offset), the value the data proves
// is taken: a part's CRC-32 decides which of its bytes were zero.
#pragma once

#include <optional>

#include "platform/run_flag.h"
#include "salvage/text_mode_transfer.h"
#include "zip/scan_source.h"

namespace zizo {

struct NulSpaceUndo {
  bool damaged = false;  // the file shows zero bytes turned into spaces
  // The file with its zero bytes put back where its records and each part's CRC-32 call for
  // them, when `damaged` and it could be written; else `error` says why not (errno, or
  // kErrFreeSpaceReserve).
  std::optional<UndoneTransfer> undone;
  int error = 0;
  bool stopped = false;      // the run flag ended the undoing
  int partsSetRight = 0;     // parts whose data and fields were proven by their CRC-32
  int partsNotSetRight = 0;  // parts whose data the CRC-32 could not prove (said by the salvage)
};

// Whether `source` holds no zero byte at all although it holds local headers whose version field
// shows a space where the zero of its high byte belongs; when it does, the file with the zero
// bytes put back, written to an unnamed file in the temporary-files folder.
NulSpaceUndo UndoNulsTurnedSpaces(ScanSource& source, RunCheck run_flag);

}  // namespace zizo
