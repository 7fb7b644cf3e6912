// What deep repairs proved of the parts of each work folder they filled, kept from the repair
// to the save: the save copies a verified part's data from the input rather than deflating its
// file again. Shared by the jobs of one window or one run of the command-line tool.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "package/verified_streams.h"

namespace zizo {

struct FileFindings;

class VerifiedParts {
 public:
  void Record(const std::string& work_folder, VerifiedStreams streams);
  void Forget(const std::string& work_folder);
  void ForgetAll();
  std::optional<VerifiedStreams> For(const std::string& work_folder) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, VerifiedStreams> folders_;
};

// What `findings` proved of `work_folder`, filled from the input `input_path`, open as
// `input_fd`: each part kept whole from the input's own bytes and left as salvage wrote it (not
// written again by completion), with its file as it is now.
VerifiedStreams VerifiedStreamsOf(const std::string& input_path, int input_fd,
                                  const std::string& work_folder, const FileFindings& findings);

}  // namespace zizo
