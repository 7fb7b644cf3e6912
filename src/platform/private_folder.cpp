// Folders that only this user may use.
#include "platform/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zizo {

namespace {

// The checks run in order: a link gives ELOOP first, so even a link to a folder of ours is
// refused, then a non-folder ENOTDIR, then another owner EPERM.
std::error_code CheckOwnFolder(const struct stat& st) {
  if (S_ISLNK(st.st_mode))
    return {ELOOP, std::system_category()};
  if (!S_ISDIR(st.st_mode))
    return {ENOTDIR, std::system_category()};
  if (st.st_uid != ::geteuid())
    return {EPERM, std::system_category()};
  return {};
}

}  // namespace

bool IsOwnFolder(const std::filesystem::path& folder) {
  struct stat st {};
  // lstat keeps a link from being judged by its target.
  return ::lstat(folder.c_str(), &st) == 0 && !CheckOwnFolder(st);
}

std::error_code EnsurePrivateFolder(const std::filesystem::path& folder) {
  // An existing folder is reported by mkdir as EEXIST and then checked through lstat; any other
  // mkdir failure is returned as it is.
  if (::mkdir(folder.c_str(), 0700) == 0) {
    return {};
  }
  if (errno != EEXIST) {
    return {errno, std::system_category()};
  }
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) {
    return {errno, std::system_category()};
  }
  return CheckOwnFolder(st);
}

}  // namespace zizo
