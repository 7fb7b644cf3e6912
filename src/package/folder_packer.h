// Turns a folder tree into one ZIP package: every file below the folder becomes an entry named
// by its path relative to the folder.
#pragma once

#include <string>

namespace zizo {

class ZipWriter;

class FolderPacker {
 public:
  // Packs every file below `folder` into a new archive at `archivePath`. The archive appears
  // under its name only when every file was added and the archive was closed; an existing
  // file of that name is replaced then, and kept otherwise. Returns whether it was written.
  bool PackFolder(const std::string& folder, const std::string& archivePath);

 private:
  // Adds the files below `folder` (whose entry names start with `prefix`) depth first, in the
  // order the file system lists them. False when anything could not be added.
  bool AddFolderFiles(const std::string& folder, const std::string& prefix, ZipWriter& writer);
};

}  // namespace zizo
