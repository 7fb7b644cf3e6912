// What deep repairs proved of their work folders' parts.
#include "jobs/verified_parts.h"

#include "jobs/file_findings.h"
#include "workspace/workspace.h"

namespace zizo {

void VerifiedParts::Record(const std::string& work_folder, VerifiedStreams streams) {
  std::lock_guard lock(mutex_);
  folders_[work_folder] = std::move(streams);
}

void VerifiedParts::Forget(const std::string& work_folder) {
  std::lock_guard lock(mutex_);
  folders_.erase(work_folder);
}

void VerifiedParts::ForgetAll() {
  std::lock_guard lock(mutex_);
  folders_.clear();
}

std::optional<VerifiedStreams> VerifiedParts::For(const std::string& work_folder) const {
  std::lock_guard lock(mutex_);
  auto found = folders_.find(work_folder);
  return found == folders_.end() ? std::nullopt : std::optional<VerifiedStreams>(found->second);
}

VerifiedStreams VerifiedStreamsOf(const std::string& input_path, int input_fd,
                                  const std::string& work_folder, const FileFindings& findings) {
  VerifiedStreams verified;
  const std::optional<FileStamp> input = StampOf(input_fd);
  if (!input) {
    return verified;
  }
  verified.input = input_path;
  verified.input_stamp = *input;
  for (const PartFinding& part : findings.salvage.parts) {
    const std::string name = EntryRelativePath(part.name);
    if (name.empty() || !IsKept(part.check)) {
      continue;
    }
    if (!part.stream) {
      // Kept, but not as the input's bytes give it (set right, in part, as found), or a later
      // entry of the name kept in place of an earlier one.
      verified.parts.erase(name);
      continue;
    }
    verified.parts[name] = {*part.stream, FileStamp{}};
  }
  for (const std::string& written : findings.completion.written) {
    verified.parts.erase(written);
  }
  for (auto it = verified.parts.begin(); it != verified.parts.end();) {
    const std::optional<FileStamp> file = StampOf(work_folder + "/" + it->first);
    if (!file || file->size != it->second.size) {
      it = verified.parts.erase(it);
      continue;
    }
    it->second.file = *file;
    ++it;
  }
  return verified;
}

}  // namespace zizo
