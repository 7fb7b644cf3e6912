// Turns a folder tree into one ZIP package: every file below the folder becomes an entry named
// by its path relative to the folder.
#pragma once

#include <string>
#include <vector>

#include "engine/part_failure.h"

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
  // Packs every file below `folder` into a new archive at `archivePath`. A file the package
  // cannot take is left out and the rest written. The archive appears under its name only once
  // it is complete; an existing file of that name is replaced then, and kept otherwise.
  PackResult PackFolder(const std::string& folder, const std::string& archivePath);

 private:
  // Adds the files below `folder` (whose entry names start with `prefix`) depth first, in name
  // order. False when the package itself failed (its errno in result.error).
  bool AddFolderFiles(const std::string& folder, const std::string& prefix, ZipWriter& writer,
                      PackResult& result);
};

}  // namespace zizo
