// The single-instance guard: an advisory lock on a file in the temporary-files folder whose
// name comes from the guard's name. The first process holds it for its whole life; a second
// one learns that another instance runs.
#pragma once

#include <string>

#include "platform/unique_fd.h"

namespace zizo {

class SingleInstance {
 public:
  // Takes the guard called `name`.
  explicit SingleInstance(const std::string& name);

  // True when another process holds the guard (the "already exists" case).
  bool AnotherIsRunning() const { return another_running_; }

  // The lock file used for `name`.
  static std::string LockPath(const std::string& name);

  // Where the instance holding the guard `name` listens for what a later start hands over: in
  // the user's private runtime folder when the session has one, else beside the lock file.
  static std::string HandOffPath(const std::string& name);

  // True when the process at the other end of the local socket `fd` runs as this user.
  static bool PeerIsThisUser(int fd);

 private:
  UniqueFd fd_;
  bool another_running_ = false;
};

}  // namespace zizo
