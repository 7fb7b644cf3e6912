// A new file in a folder that takes its name only once it is complete. It is written unnamed
// (O_TMPFILE), so that a process killed halfway leaves nothing behind; where the file system
// refuses unnamed files, a hidden named one beside it stands in. Either way it gets the mode
// 0666 less the process umask, like the files of every other tool.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/unique_fd.h"

namespace zizo {

class AtomicFile {
 public:
  // A file to be named `name` in the folder open as `folder_fd` (which must stay open until
  // Commit). Nothing on failure, with `error` set.
  static std::unique_ptr<AtomicFile> Create(int folder_fd, const std::string& name,
                                            std::error_code& error);
  // The same for `path`, whose folder is opened here (following a link there, as the folder
  // a user chose may be one).
  static std::unique_ptr<AtomicFile> Create(const std::filesystem::path& path,
                                            std::error_code& error);

  // Forgets the bytes unless Commit gave them their name.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  int Fd() const { return fd_.Get(); }

  // Gives the file its name, replacing a file of that name. False with `error` when it cannot;
  // the bytes are then forgotten.
  bool Commit(std::error_code& error);

 private:
  AtomicFile() = default;
  bool LinkUnnamed(const std::string& as, std::error_code& error);

  UniqueFd owned_folder_;  // set when Create opened the folder itself
  int folder_fd_ = -1;
  std::string name_;
  UniqueFd fd_;
  std::string temp_name_;  // the hidden name, when the file system refused an unnamed file
  bool committed_ = false;
};

// Writes `bytes` as the whole of the file `path` through an AtomicFile: the file takes its name
// only once every byte is written. 0, or the errno of what failed.
[[nodiscard]] int WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace zizo
