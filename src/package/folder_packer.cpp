// Turns a folder tree into one ZIP package.
#include "package/folder_packer.h"

#include <sys/stat.h>
#include <unistd.h>

#include "package/zip_writer.h"
#include "platform/atomic_file.h"
#include "platform/folder_listing.h"

namespace zizo {

namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool FolderPacker::AddFolderFiles(const std::string& folder, const std::string& prefix,
                                  ZipWriter& writer) {
  bool complete = true;
  for (const FolderItem& item : ListFolder(folder)) {
    const std::string path = folder + "/" + item.name;
    switch (item.kind) {
      case ItemKind::Folder:
        complete = AddFolderFiles(path, prefix + item.name + "/", writer) && complete;
        break;
      case ItemKind::File:
        complete = writer.AddFile(prefix + item.name, path) == ZipOk && complete;
        break;
      case ItemKind::SymbolicLink:
      case ItemKind::Other:
        break;  // a work folder holds only files and folders; anything else is not followed
    }
  }
  return complete;
}

bool FolderPacker::PackFolder(const std::string& folder, const std::string& archivePath) {
  std::string root = folder;
  while (root.size() > 1 && root.back() == '/') {
    root.pop_back();  // a trailing separator must not cut a character off every name
  }
  if (!IsFolder(root)) {
    return false;
  }
  std::error_code error;
  // The package takes its name only once it is complete, so a failure never destroys an
  // earlier file and a killed process leaves nothing behind.
  std::unique_ptr<AtomicFile> file = AtomicFile::Create(archivePath, error);
  if (!file) {
    return false;
  }
  std::unique_ptr<ZipWriter> writer = ZipWriter::Attach(UniqueFd(::dup(file->Fd())));
  bool complete = writer != nullptr;
  if (writer) {
    complete = AddFolderFiles(root, "", *writer) && complete;
    complete = writer->Close() == ZipOk && complete;
  }
  return complete && file->Commit(error);
}

}  // namespace zizo
