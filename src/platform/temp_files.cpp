// The user's temporary-files folder and the inflater's scratch files in it.
#include "platform/temp_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace zizo {

// An error from temp_directory_path or an empty result falls back to /tmp, so callers always get a
// non-empty path to try.
std::filesystem::path TempFolder() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error || folder.empty()) {
    return "/tmp";
  }
  return folder;
}

std::optional<TempFile> CreateOpcTempFile(const std::filesystem::path& folder,
                                          std::error_code& error) {
  // One generator per thread, seeded once, so threads that create files at the same time draw
  // names without sharing state or a lock.
  thread_local std::mt19937 generator{std::random_device{}()};
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    char name[32];
    // Eight hex digits from one 32-bit draw, e.g. OPC00A1B2C3.tmp; a name already taken fails with
    // EEXIST below and another is drawn.
    std::snprintf(name, sizeof name, "OPC%08X.tmp", static_cast<unsigned>(generator()));
    std::filesystem::path path = folder / name;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      error.clear();
      return TempFile{std::move(path), UniqueFd(fd)};
    }
    // Any other failure, such as a missing folder or no permission, is not cured by a new name, so
    // it ends the search at once.
    if (errno != EEXIST) {
      error.assign(errno, std::system_category());
      return std::nullopt;
    }
  }
  // All 100 draws hit existing names; the caller sees EEXIST.
  error.assign(EEXIST, std::system_category());
  return std::nullopt;
}

void DiscardTempFile(TempFile& temp) {
  temp.fd.Reset();
  ::unlink(temp.path.c_str());
}

UniqueFd CreateScratchFile(const std::filesystem::path& folder, int& error) {
  // O_TMPFILE makes a file with no directory entry; where the file system lacks it, open fails and
  // a named file is made instead.
  UniqueFd fd(::open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600));
  if (fd.Valid()) {
    error = 0;
    return fd;
  }
  std::error_code made;
  std::optional<TempFile> named = CreateOpcTempFile(folder, made);
  if (!named) {
    error = made.value();
    return UniqueFd();
  }
  ::unlink(named->path.c_str());
  // The name was removed just above, so the file now lives only as long as the returned
  // descriptor.
  error = 0;
  return std::move(named->fd);
}

}  // namespace zizo
