// Run folders of zizo-repair.
#include "cli/run_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/folder_listing.h"
#include "platform/os_error.h"
#include "platform/private_folder.h"
#include "platform/tree_delete.h"

namespace zizo {

namespace {

constexpr char kPrefix[] = "zizo-repair-";
constexpr char kKeptMark[] = ".kept";
// A folder younger than this may belong to a run that has made it but not yet locked it.
constexpr time_t kGraceSeconds = 60;

UniqueFd OpenFolder(const std::string& path) {
  return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Blocks the signals that stop a run for as long as it lives.
class StopSignalsBlocked {
 public:
  StopSignalsBlocked() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &stop, &previous_);
  }
  ~StopSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

// Removes the folder at `path` and all in it with the stop signals held back, so that a second
// Ctrl+C cannot leave half a folder behind. Whether the folder is gone.
bool RemoveWholeFolder(const std::string& path) {
  StopSignalsBlocked blocked;
  DeleteTreeContents(path);
  return RemoveEmptyFolder(path);
}

// The folder at `path`, locked, when it is an abandoned run folder of ours; else nothing.
UniqueFd LockIfAbandoned(const std::string& path) {
  struct stat st {};
  if (!IsOwnFolder(path) || ::lstat(path.c_str(), &st) != 0 ||
      std::time(nullptr) - st.st_mtime < kGraceSeconds) {
    return UniqueFd();
  }
  struct stat mark {};
  if (::lstat((path + "/" + kKeptMark).c_str(), &mark) == 0) {
    return UniqueFd();
  }
  UniqueFd folder = OpenFolder(path);
  // A live run holds the lock; the lock of a killed one went with its process.
  if (!folder.Valid() || ::flock(folder.Get(), LOCK_EX | LOCK_NB) != 0) {
    return UniqueFd();
  }
  return folder;
}

}  // namespace

std::unique_ptr<RunFolder> RunFolder::Create(const std::filesystem::path& parent,
                                             std::string& error) {
  std::string pattern = (parent / (std::string(kPrefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = OsErrorText(errno);
    return nullptr;
  }
  UniqueFd lock = OpenFolder(pattern);
  if (!lock.Valid() || ::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
    error = OsErrorText(errno);
    ::rmdir(pattern.c_str());
    return nullptr;
  }
  return std::unique_ptr<RunFolder>(new RunFolder(std::move(pattern), std::move(lock)));
}

void RunFolder::Remove() {
  RemoveWholeFolder(path_);
  lock_.Reset();
}

void RunFolder::Keep() {
  UniqueFd mark(
      ::openat(lock_.Get(), kKeptMark, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
}

int RemoveAbandonedRunFolders(const std::filesystem::path& parent) {
  int removed = 0;
  for (const FolderItem& item : ListFolder(parent.string())) {
    if (item.kind != ItemKind::Folder || item.name.rfind(kPrefix, 0) != 0) {
      continue;
    }
    const std::string path = (parent / item.name).string();
    if (const UniqueFd locked = LockIfAbandoned(path); locked.Valid()) {
      removed += RemoveWholeFolder(path) ? 1 : 0;
    }
  }
  return removed;
}

}  // namespace zizo
