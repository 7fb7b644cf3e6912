// Names of saved packages.
#include "jobs/save_names.h"

#include <sys/stat.h>

#include <optional>

#include "jobs/outcome_file.h"
#include "jobs/save_job.h"
#include "platform/entry_path.h"

namespace zizo {

namespace {

// The identity of the file at `path` itself (a link is its own file: replacing it replaces the
// link, not what it points at); nothing when there is no file.
std::optional<SaveNames::FileId> IdentityOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    return std::nullopt;
  }
  return SaveNames::FileId{st.st_dev, st.st_ino};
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

std::string FittingName(const std::string& fileName, size_t reserve) {
  // NAME_MAX less "_MediaContent", the longest of what the save adds to a name.
  constexpr size_t kLongest = 255 - 13;
  const size_t room = kLongest > reserve ? kLongest - reserve : 0;
  if (fileName.size() <= room) {
    return fileName;
  }
  const size_t dot = fileName.rfind('.');
  const std::string extension = dot == std::string::npos || dot == 0 || fileName.size() - dot > 16
                                    ? std::string()
                                    : fileName.substr(dot);
  size_t keep = room > extension.size() ? room - extension.size() : 0;
  while (keep > 0 && (static_cast<unsigned char>(fileName[keep]) & 0xC0) == 0x80) {
    --keep;  // the cut falls before a character, never inside it
  }
  return fileName.substr(0, keep) + extension;
}

void SaveNames::ProtectInput(const std::string& path) {
  if (const std::optional<FileId> id = IdentityOf(path)) {
    inputs_.insert(*id);
  }
}

void SaveNames::Wrote(const std::string& path) {
  if (const std::optional<FileId> id = IdentityOf(path)) {
    written_.insert(*id);
  }
}

SaveNames::Taken SaveNames::TakenBy(const std::string& path) const {
  const std::optional<FileId> id = IdentityOf(path);
  if (!id) {
    return Taken::No;
  }
  if (inputs_.count(*id) != 0) {
    return Taken::ByAnInput;
  }
  return written_.count(*id) != 0 ? Taken::ByThisJob : Taken::No;
}

SaveNames::Choice SaveNames::NameFor(const std::string& destination,
                                     const std::string& rowText) const {
  Choice choice;
  choice.fileName = FittingName(FileNamePart(rowText));
  choice.shortened = choice.fileName != FileNamePart(rowText);
  choice.plainName = TakenBy(SavedPackagePath(destination, choice.fileName));
  if (choice.plainName == Taken::No) {
    return choice;
  }
  choice.fileName = FirstNumbered(destination, rowText, [this](const std::string& package) {
    return TakenBy(package) == Taken::No;
  });
  return choice;
}

std::string SaveNames::FreeNameFor(const std::string& destination,
                                   const std::string& rowText) const {
  return FirstNumbered(destination, rowText, [](const std::string& package) {
    return !IdentityOf(package) && !IdentityOf(OutcomeFileName(package));
  });
}

std::string SaveNames::FirstNumbered(const std::string& destination, const std::string& rowText,
                                     const std::function<bool(const std::string&)>& free) {
  // Room is kept for the number: " (12)" and more.
  const std::string name = FittingName(FileNamePart(rowText), 12);
  for (int number = 2;; ++number) {
    const std::string numbered = NumberedName(name, number);
    if (free(SavedPackagePath(destination, numbered))) {
      return numbered;
    }
  }
}

}  // namespace zizo
