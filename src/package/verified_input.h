// The input of a save, opened once and checked against the file the repair read, and how each
// part the repair verified is copied from it: only while the work folder's file is still the
// one its data gave, and only in the method the writer would choose for it.
#pragma once

#include <optional>
#include <string>

#include "package/folder_packer.h"
#include "package/verified_streams.h"
#include "package/zip_writer.h"
#include "platform/unique_fd.h"

namespace zizo {

// How one part is copied.
struct CopyPlan {
  HeldData held;
  Framing framing = Framing::AsHeld;
};

class VerifiedInput {
 public:
  // Opens the input `verified` names, when it names any.
  explicit VerifiedInput(const VerifiedStreams* verified);

  // Whether the input is the file the repair read; NotAsked without verified parts.
  InputCheck Check() const { return check_; }
  int Error() const { return error_; }

  // Whether the part named `name` may be copied, by what is known before reading anything.
  bool MayCopy(const std::string& name, uint64_t size) const;

  // How the part `name`, whose file is `path`, is copied from the input; nothing when it is not
  // verified, its file changed since the repair, or the writer would choose another method for
  // it. Safe to call from several threads at once.
  std::optional<CopyPlan> PlanFor(const std::string& name, const std::string& path) const;

 private:
  const VerifiedStream* Find(const std::string& name) const;
  // Whether the file at `path` still holds the part `stream` gave.
  static bool StillHolds(const std::string& path, const VerifiedStream& stream);
  // Whether stored data in the input would not shrink by deflating: samples of it do not.
  bool Incompressible(const VerifiedStream& stream) const;

  const VerifiedStreams* verified_ = nullptr;
  UniqueFd fd_;
  InputCheck check_ = InputCheck::NotAsked;
  int error_ = 0;
};

}  // namespace zizo
