// Deletion of a folder's contents that never follows a symbolic link. Every step works
// relative to an open folder descriptor, so a link swapped in during the walk is not followed.
#include "platform/tree_delete.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace zizo {

namespace {

void DeleteContentsAt(int folder_fd) {
  int list_fd = ::dup(folder_fd);
  if (list_fd < 0) {
    return;
  }
  DIR* dir = ::fdopendir(list_fd);
  if (dir == nullptr) {
    ::close(list_fd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  ::closedir(dir);

  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      int child =
          ::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) {
        DeleteContentsAt(child);
        ::close(child);
      }
      ::unlinkat(folder_fd, name.c_str(), AT_REMOVEDIR);
    } else {
      ::unlinkat(folder_fd, name.c_str(), 0);
    }
  }
}

}  // namespace

void DeleteTreeContents(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  DeleteContentsAt(fd);
  ::close(fd);
}

bool RemoveEmptyFolder(const std::filesystem::path& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return false;
  }
  return ::rmdir(folder.c_str()) == 0;
}

}  // namespace zizo
