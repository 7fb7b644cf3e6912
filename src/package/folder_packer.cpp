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
                                  ZipWriter& writer, PackResult& result) {
  for (const FolderItem& item : ListFolder(folder)) {
    const std::string path = folder + "/" + item.name;
    if (item.kind == ItemKind::Folder) {
      if (!AddFolderFiles(path, prefix + item.name + "/", writer, result)) {
        return false;
      }
      continue;
    }
    if (item.kind != ItemKind::File) {
      continue;  // a work folder holds only files and folders; anything else is not followed
    }
    const std::string name = prefix + item.name;
    const ZipResult added = writer.AddFile(name, path);
    if (added == ZipErrArgs || added == ZipErrOpen) {
      // Nothing of this entry was written: it is left out and the package goes on.
      result.leftOut.push_back({name, writer.LastError()});
    } else if (added != ZipOk) {
      result.error = writer.LastError();
      return false;
    }
  }
  return true;
}

PackResult FolderPacker::PackFolder(const std::string& folder, const std::string& archivePath) {
  PackResult result;
  std::string root = folder;
  while (root.size() > 1 && root.back() == '/') {
    root.pop_back();  // a trailing separator must not cut a character off every name
  }
  if (!IsFolder(root)) {
    return result;
  }
  std::error_code error;
  // The package takes its name only once it is complete, so a failure never destroys an
  // earlier file and a killed process leaves nothing behind.
  std::unique_ptr<AtomicFile> file = AtomicFile::Create(archivePath, error);
  if (!file) {
    result.error = error.value();
    return result;
  }
  std::unique_ptr<ZipWriter> writer = ZipWriter::Attach(UniqueFd(::dup(file->Fd())));
  if (!writer) {
    result.error = errno;
    return result;
  }
  if (!AddFolderFiles(root, "", *writer, result)) {
    return result;
  }
  if (writer->Close() != ZipOk) {
    result.error = writer->LastError();
    return result;
  }
  result.written = file->Commit(error);
  result.error = error.value();
  return result;
}

}  // namespace zizo
