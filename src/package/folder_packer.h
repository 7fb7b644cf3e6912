// Turns a folder tree into one ZIP package: every file below the folder becomes an entry named
// by its path relative to the folder. The parts are deflated on every core while one thread
// appends them to the package in order, so the package is byte for byte the one a single
// thread writes.
#pragma once

#include <string>
#include <vector>

#include "platform/part_failure.h"

namespace zizo {

class ZipWriter;

// What became of one package.
struct PackResult {
  bool written = false;
  // errno of why the package itself could not be written (0 when it was, or when the folder
  // to pack is missing).
  int error = 0;
  // Files the package could not take, left out with the reason (ENAMETOOLONG for a name over
  // the writer's limit, EILSEQ for one it cannot spell, or the errno of reading the file).
  std::vector<PartFailure> leftOut;
  explicit operator bool() const { return written; }
};

class FolderPacker {
 public:
  // `threads`: how many parts are deflated at once; 0 for as many as the machine has cores.
  explicit FolderPacker(unsigned threads = 0);

  // Packs every file below `folder` into a new archive at `archivePath`. A file the package
  // cannot take is left out and the rest written. The archive appears under its name only once
  // it is complete; an existing file of that name is replaced then, and kept otherwise.
  [[nodiscard]] PackResult PackFolder(const std::string& folder, const std::string& archivePath);

  unsigned Threads() const { return threads_; }

 private:
  struct Part {
    std::string name;  // the entry name
    std::string path;  // the file
  };

  // The files below `folder` (whose entry names start with `prefix`), depth first, in name
  // order.
  void ListParts(const std::string& folder, const std::string& prefix, std::vector<Part>& parts);
  // Writes the parts one after the other on this thread.
  [[nodiscard]] bool WriteInOrder(const std::vector<Part>& parts, ZipWriter& writer,
                                  PackResult& result);
  // Deflates parts on worker threads, a few ahead of the one being written, and writes them in
  // order on this thread; a part too large to hold in memory is written here from its file.
  [[nodiscard]] bool WriteInParallel(const std::vector<Part>& parts, ZipWriter& writer,
                                     PackResult& result);

  unsigned threads_;
};

}  // namespace zizo
