// Turns a folder tree into one ZIP package: every file below the folder becomes an entry named
// by its path relative to the folder. The parts are deflated on every core, the largest first
// and into scratch files when they are too large to hold, while one thread appends them to the
// package in order, so the package is byte for byte the one a single thread writes. A part the
// repair proved whole, and that is still the file it left, is copied from the input instead.
#pragma once

#include <string>
#include <vector>

#include "package/verified_streams.h"
#include "platform/part_failure.h"
#include "platform/run_flag.h"

namespace zizo {

class ZipWriter;

// Why parts the repair verified were deflated again all the same.
enum class InputCheck {
  NotAsked,    // no verified parts were given
  Same,        // the input is the file the repair read: verified parts were copied
  Changed,     // it was changed, moved or replaced since
  Unreadable,  // it could not be opened (`input_error`)
};

// What became of one package.
struct PackResult {
  bool written = false;
  // errno of why the package itself could not be written (0 when it was, or when the folder
  // to pack is missing).
  int error = 0;
  // Files the package could not take, left out with the reason (ENAMETOOLONG for a name over
  // the writer's limit, EILSEQ for one it cannot spell, or the errno of reading the file).
  std::vector<PartFailure> leftOut;
  InputCheck input = InputCheck::NotAsked;
  int input_error = 0;
  size_t copied = 0;  // parts whose data was copied from the input
  // The run flag said to stop even the file in hand: the package was abandoned unfinished, and
  // nothing of it is left.
  bool stopped = false;
  explicit operator bool() const { return written; }
};

struct PackOptions {
  // What the repair proved of the folder's parts; none: every part is deflated.
  const VerifiedStreams* verified = nullptr;
  // Where parts too large to hold are deflated apart; empty: the folder that holds the packed
  // one.
  std::string scratch_folder;
  // Polled between parts; when it says to stop the file in hand, the package is abandoned.
  const RunFlag* run_flag = nullptr;
};

class FolderPacker {
 public:
  // `threads`: how many parts are deflated at once; 0 for as many as the machine has cores.
  explicit FolderPacker(unsigned threads = 0);

  // Packs every file below `folder` into a new archive at `archivePath`. A file the package
  // cannot take is left out and the rest written. The archive appears under its name only once
  // it is complete; an existing file of that name is replaced then, and kept otherwise.
  [[nodiscard]] PackResult PackFolder(const std::string& folder, const std::string& archivePath,
                                      const PackOptions& options = {});

  unsigned Threads() const { return threads_; }

 private:
  unsigned threads_;
};

}  // namespace zizo
