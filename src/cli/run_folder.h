// The private folder of one zizo-repair run in the temporary-files folder
// ("zizo-repair-XXXXXX"), locked for as long as the run lives, so that a later run can tell the
// folders of runs that were killed (and never removed theirs) from those still at work.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/unique_fd.h"

namespace zizo {

class RunFolder {
 public:
  // Makes and locks a new run folder below `parent`; nullptr with the OS reason in `error`.
  static std::unique_ptr<RunFolder> Create(const std::filesystem::path& parent, std::string& error);

  const std::string& Path() const { return path_; }

  // Removes the folder and all in it. Stop signals wait until it is gone, so a second Ctrl+C
  // cannot leave half a folder behind; they take effect afterwards.
  void Remove();
  // Marks the folder as kept on purpose: later runs leave it alone.
  void Keep();

 private:
  RunFolder(std::string path, UniqueFd lock) : path_(std::move(path)), lock_(std::move(lock)) {}

  std::string path_;
  UniqueFd lock_;  // the folder itself, flock()ed
};

// Removes the run folders below `parent` that belong to this user, are not locked by a live
// run, were not kept on purpose and were last changed over a minute ago. The number removed.
int RemoveAbandonedRunFolders(const std::filesystem::path& parent);

}  // namespace zizo
