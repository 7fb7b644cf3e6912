// Pictures of a repaired presentation.
#include "package/media_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "platform/atomic_file.h"
#include "platform/entry_path.h"
#include "platform/exclusive_file.h"
#include "platform/file_io.h"
#include "platform/folder_listing.h"

namespace zizo {

namespace {

// Calls `on_file` for every file below `folder`, depth first in listing order, while
// `keep_going` says so (asked before each item and before descending).
void WalkFiles(const std::string& folder, const std::function<void(const std::string&)>& on_file,
               const std::function<bool()>& keep_going) {
  for (const FolderItem& item : ListFolder(folder)) {
    if (!keep_going()) {
      return;
    }
    const std::string path = folder + "/" + item.name;
    if (item.kind == ItemKind::Folder) {
      WalkFiles(path, on_file, keep_going);
    } else if (item.kind == ItemKind::File) {
      on_file(path);
    }
  }
}

// Copies `from` over `to`; the copy takes the name only once it is complete.
void CopyFile(const std::string& from, const std::string& to) {
  ExclusiveFile source;
  std::error_code error;
  if (!source.Open(from, error)) {
    return;
  }
  std::unique_ptr<AtomicFile> copy = AtomicFile::Create(to, error);
  if (!copy) {
    return;
  }
  std::vector<char> buffer(256 * 1024);
  uint64_t offset = 0;
  ssize_t got;
  while ((got = ReadFullyAt(source.Fd(), buffer.data(), buffer.size(), offset)) > 0) {
    if (!WriteFully(copy->Fd(), buffer.data(), static_cast<size_t>(got))) {
      return;
    }
    offset += static_cast<uint64_t>(got);
  }
  if (got == 0) {
    copy->Commit(error);
  }
}

}  // namespace

bool IsPictureFile(std::string_view path) {
  std::string name = FileNamePart(path);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    return false;
  }
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* known : {"jpg", "bmp", "png", "gif", "emf", "jpeg"}) {
    if (extension == known) {
      return true;
    }
  }
  return false;
}

int CopyMediaFiles(const std::string& sourceFolder, const std::string& mediaFolder) {
  WalkFiles(
      sourceFolder,
      [&](const std::string& path) {
        if (IsPictureFile(path)) {
          CopyFile(path, mediaFolder + "/" + FileNamePart(path));
        }
      },
      [] { return true; });
  return 1;
}

std::string FirstPictureBelow(const std::string& folder) {
  std::string found;
  WalkFiles(
      folder,
      [&](const std::string& path) {
        if (found.empty() && IsPictureFile(path)) {
          found = path;
        }
      },
      [&] { return found.empty(); });
  return found;
}

}  // namespace zizo
