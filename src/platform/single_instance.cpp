// The single-instance guard.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/temp_files.h"

namespace zizo {

namespace {

// The guard's name with only letters, digits and a few marks, and the user's number.
std::string FileStem(const std::string& name) {
  std::string file;
  for (char c : name) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_';
    file.push_back(plain ? c : '_');
  }
  return file + "-" + std::to_string(::getuid());
}

// The session's runtime folder, when it is a folder of this user that only they can enter.
std::string PrivateRuntimeFolder() {
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  struct stat status {};
  if (folder == nullptr || folder[0] != '/' || ::lstat(folder, &status) != 0 ||
      !S_ISDIR(status.st_mode) || status.st_uid != ::getuid() || (status.st_mode & 077) != 0) {
    return {};
  }
  return folder;
}

// A short stand-in for the guard's name: a socket's whole path must fit in 108 bytes.
std::string ShortStem(const std::string& name) {
  uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a: the same in every build
  for (unsigned char c : name) {
    hash = (hash ^ c) * 0x100000001b3ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("instance-") + hex + "-" + std::to_string(::getuid());
}

}  // namespace

std::string SingleInstance::LockPath(const std::string& name) {
  return (TempFolder() / (FileStem(name) + ".lock")).string();
}

std::string SingleInstance::HandOffPath(const std::string& name) {
  const std::string runtime = PrivateRuntimeFolder();
  const std::filesystem::path folder =
      runtime.empty() ? TempFolder() : std::filesystem::path(runtime);
  return (folder / (ShortStem(name) + ".socket")).string();
}

bool SingleInstance::PeerIsThisUser(int fd) {
  struct ucred peer {};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

SingleInstance::SingleInstance(const std::string& name)
    : fd_(::open(LockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
  // A guard that cannot be made at all lets the instance run, as a failed creation would.
  if (fd_.Valid() && ::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    another_running_ = true;
  }
}

}  // namespace zizo
