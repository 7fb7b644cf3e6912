// A new file that takes its name only once it is complete.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/file_io.h"

namespace zizo {

namespace {

// A hidden name that no file in the folder has yet is tried until one is free.
std::string HiddenName() {
  thread_local std::mt19937 generator{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, ".zizo-part-%08x", static_cast<unsigned>(generator()));
  return name;
}

}  // namespace

std::unique_ptr<AtomicFile> AtomicFile::Create(int folder_fd, const std::string& name,
                                               std::error_code& error) {
  std::unique_ptr<AtomicFile> file(new AtomicFile());
  file->folder_fd_ = folder_fd;
  file->name_ = name;
  // The umask applies to O_TMPFILE's mode as to any other.
  file->fd_.Reset(::openat(folder_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
  if (file->fd_.Valid()) {
    error.clear();
    return file;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    error.assign(errno, std::system_category());
    return nullptr;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string hidden = HiddenName();
    file->fd_.Reset(::openat(folder_fd, hidden.c_str(),
                             O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (file->fd_.Valid()) {
      file->temp_name_ = hidden;
      error.clear();
      return file;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  error.assign(errno, std::system_category());
  return nullptr;
}

std::unique_ptr<AtomicFile> AtomicFile::Create(const std::filesystem::path& path,
                                               std::error_code& error) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) {
    folder = ".";
  }
  UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder_fd.Valid()) {
    error.assign(errno, std::system_category());
    return nullptr;
  }
  std::unique_ptr<AtomicFile> file = Create(folder_fd.Get(), path.filename().string(), error);
  if (file) {
    file->owned_folder_ = std::move(folder_fd);
    file->folder_fd_ = file->owned_folder_.Get();
  }
  return file;
}

AtomicFile::~AtomicFile() {
  if (!committed_ && !temp_name_.empty()) {
    ::unlinkat(folder_fd_, temp_name_.c_str(), 0);
  }
}

bool AtomicFile::LinkUnnamed(const std::string& as, std::error_code& error) {
  // Linking through /proc needs no privilege, unlike AT_EMPTY_PATH.
  const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
  if (::linkat(AT_FDCWD, self.c_str(), folder_fd_, as.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return true;
  }
  error.assign(errno, std::system_category());
  return false;
}

bool AtomicFile::Commit(std::error_code& error) {
  if (temp_name_.empty()) {
    // Unnamed: a free name is taken at once; an older file of that name is replaced in one
    // step by linking under a hidden name first and renaming that over it.
    if (LinkUnnamed(name_, error)) {
      fd_.Reset();
      committed_ = true;
      return true;
    }
    if (error.value() != EEXIST) {
      return false;
    }
    for (int attempt = 0; attempt < 100 && temp_name_.empty(); ++attempt) {
      std::string hidden = HiddenName();
      if (LinkUnnamed(hidden, error)) {
        temp_name_ = hidden;
      } else if (error.value() != EEXIST) {
        return false;
      }
    }
    if (temp_name_.empty()) {
      return false;
    }
  }
  fd_.Reset();
  if (::renameat(folder_fd_, temp_name_.c_str(), folder_fd_, name_.c_str()) != 0) {
    error.assign(errno, std::system_category());
    return false;  // the destructor removes the hidden name
  }
  committed_ = true;
  error.clear();
  return true;
}

int WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code error;
  std::unique_ptr<AtomicFile> file = AtomicFile::Create(path, error);
  if (!file)
    return error ? error.value() : EIO;
  if (!WriteFully(file->Fd(), bytes.data(), bytes.size()))
    return errno;
  return file->Commit(error) ? 0 : error.value();
}

}  // namespace zizo
