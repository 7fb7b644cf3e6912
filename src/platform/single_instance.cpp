// The single-instance guard.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/temp_files.h"

namespace zizo {

std::string SingleInstance::LockPath(const std::string& name) {
  // Only letters, digits and a few marks survive into the file name.
  std::string file;
  for (char c : name) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_';
    file.push_back(plain ? c : '_');
  }
  return (TempFolder() / (file + "-" + std::to_string(::getuid()) + ".lock")).string();
}

SingleInstance::SingleInstance(const std::string& name)
    : fd_(::open(LockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
  // A guard that cannot be made at all lets the instance run, as a failed creation would.
  if (fd_.Valid() && ::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    another_running_ = true;
  }
}

}  // namespace zizo
