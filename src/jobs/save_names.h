// The names a save job gives its packages: "VORNEX_" + the file's name, numbered ("VORNEX_deck
// (2).zizo") where that name holds a package this job wrote or a file of the list.
#pragma once

#include <sys/types.h>

#include <functional>
#include <set>
#include <string>
#include <utility>

namespace zizo {

class SaveNames {
 public:
  // Why a file's plain name was passed over.
  enum class Taken { No, ByThisJob, ByAnInput };

  struct Choice {
    std::string fileName;  // the file name the package is saved under, without "VORNEX_"
    Taken plainName = Taken::No;
    bool shortened = false;  // the file's whole name would not fit a file name
  };

  // The file at `path` (when there is one) is a file of the list: never replaced.
  void ProtectInput(const std::string& path);
  // The file at `path` was written by this job: never replaced by a later row.
  void Wrote(const std::string& path);

  // The name for `rowText`'s package in `destination`: its own file name unless
  // "VORNEX_" + that names a protected file, else the first free numbered one.
  Choice NameFor(const std::string& destination, const std::string& rowText) const;
  // The first numbered name for `rowText` under which neither a package nor its outcome file
  // is in `destination` at all: keeping both files.
  std::string FreeNameFor(const std::string& destination, const std::string& rowText) const;

  // A file's device and inode.
  using FileId = std::pair<dev_t, ino_t>;

 private:
  Taken TakenBy(const std::string& path) const;
  // The first of "name (2)", "name (3)"... whose package path `free` accepts.
  static std::string FirstNumbered(const std::string& destination, const std::string& rowText,
                                   const std::function<bool(const std::string&)>& free);

  std::set<FileId> inputs_;
  std::set<FileId> written_;
};

// "deck.zizo", 2 -> "deck (2).zizo"; a name without an extension gets the number at its end.
std::string NumberedName(const std::string& fileName, int number);

// `fileName` short enough that "VORNEX_" + it + ".txt" and it + "_MediaContent" are file names
// a file system takes (255 bytes), with `reserve` bytes to spare for a number: a longer name
// keeps its extension and loses the end of the rest, never inside a UTF-8 character.
std::string FittingName(const std::string& fileName, size_t reserve = 0);

}  // namespace zizo
