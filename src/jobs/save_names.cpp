// Names of saved packages.
#include "jobs/save_names.h"

#include <sys/stat.h>

#include "jobs/save_job.h"
#include "platform/entry_path.h"

namespace zizo {

namespace {

// The identity of the file at `path` itself (a link is its own file: replacing it replaces the
// link, not what it points at).
bool IdentityOf(const std::string& path, dev_t& device, ino_t& inode) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    return false;
  }
  device = st.st_dev;
  inode = st.st_ino;
  return true;
}

}  // namespace

std::string NumberedName(const std::string& fileName, int number) {
  const std::string tag = " (" + std::to_string(number) + ")";
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    return fileName + tag;
  }
  return fileName.substr(0, dot) + tag + fileName.substr(dot);
}

void SaveNames::ProtectInput(const std::string& path) {
  dev_t device;
  ino_t inode;
  if (IdentityOf(path, device, inode)) {
    inputs_.insert({device, inode});
  }
}

void SaveNames::Wrote(const std::string& path) {
  dev_t device;
  ino_t inode;
  if (IdentityOf(path, device, inode)) {
    written_.insert({device, inode});
  }
}

SaveNames::Taken SaveNames::TakenBy(const std::string& path) const {
  dev_t device;
  ino_t inode;
  if (!IdentityOf(path, device, inode)) {
    return Taken::No;
  }
  if (inputs_.count({device, inode}) != 0) {
    return Taken::ByAnInput;
  }
  return written_.count({device, inode}) != 0 ? Taken::ByThisJob : Taken::No;
}

SaveNames::Choice SaveNames::NameFor(const std::string& destination,
                                     const std::string& rowText) const {
  Choice choice;
  choice.fileName = FileNamePart(rowText);
  choice.plainName = TakenBy(SavedPackagePath(destination, choice.fileName));
  if (choice.plainName == Taken::No) {
    return choice;
  }
  for (int number = 2;; ++number) {
    const std::string numbered = NumberedName(FileNamePart(rowText), number);
    if (TakenBy(SavedPackagePath(destination, numbered)) == Taken::No) {
      choice.fileName = numbered;
      return choice;
    }
  }
}

}  // namespace zizo
