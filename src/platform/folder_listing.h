// Enumeration of one folder's items, in the byte order of their names: packages, media copies
// and previews come out the same on every machine.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zizo {

enum class ItemKind { File, Folder, SymbolicLink, Other };

struct FolderItem {
  std::string name;  // never "." or ".."
  ItemKind kind;     // of the item itself: a link is never followed
};

// The items directly inside `folder`, sorted by name; empty when it cannot be read. A `folder`
// that is itself a symbolic link is not followed.
std::vector<FolderItem> ListFolder(const std::filesystem::path& folder);

}  // namespace zizo
