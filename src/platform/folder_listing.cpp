// Enumeration of one folder's items in the byte order of their names.
#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/unique_fd.h"

namespace zizo {

namespace {

// readdir's d_type answers without another system call; where the file system reports DT_UNKNOWN,
// fstatat on the name inside the folder decides, not following a link, and a failed query counts
// as Other.
ItemKind KindOf(int folder_fd, const dirent& entry) {
  switch (entry.d_type) {
    case DT_REG:
      return ItemKind::File;
    case DT_DIR:
      return ItemKind::Folder;
    case DT_LNK:
      return ItemKind::SymbolicLink;
    case DT_UNKNOWN:
      break;
    default:
      return ItemKind::Other;
  }
  struct stat st {};
  if (::fstatat(folder_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return ItemKind::Other;
  }
  if (S_ISREG(st.st_mode))
    return ItemKind::File;
  if (S_ISDIR(st.st_mode))
    return ItemKind::Folder;
  if (S_ISLNK(st.st_mode))
    return ItemKind::SymbolicLink;
  return ItemKind::Other;
}

}  // namespace

std::vector<FolderItem> ListFolder(const std::filesystem::path& folder) {
  std::vector<FolderItem> items;
  // O_NOFOLLOW makes a `folder` that is a symbolic link fail to open, which gives the same empty
  // list as a folder that cannot be read.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return items;
  }
  // Once fdopendir succeeds the stream owns fd and closedir closes it; only when it fails must fd
  // be closed here.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return items;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
      continue;
    }
    // dirfd gives the stream's own descriptor, so fstatat looks the name up in this same folder.
    items.push_back({entry->d_name, KindOf(::dirfd(dir), *entry)});
  }
  ::closedir(dir);
  // The file system's own order follows its hashing and differs from machine to machine.
  std::sort(items.begin(), items.end(),
            [](const FolderItem& a, const FolderItem& b) { return a.name < b.name; });
  return items;
}

}  // namespace zizo
