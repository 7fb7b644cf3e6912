// The workspace.
#include "workspace/workspace.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/entry_path.h"
#include "platform/private_folder.h"
#include "platform/temp_files.h"
#include "platform/tree_delete.h"

namespace zizo {

std::string WorkRootPath() {
  return (TempFolder() / "ptmTmp").string();
}

std::string WorkFolderPath(const std::string& root, const std::string& inputPath, int row) {
  std::string folder = root;
  // A root without a trailing slash gets one. For example, root "/r" and row 3 give "/r/", then
  // FileNamePart(inputPath), then "3".
  if (folder.empty() || folder.back() != '/') {
    folder += '/';
  }
  return folder + FileNamePart(inputPath) + std::to_string(row);
}

namespace {

// The folders and the file name an entry's part takes below a work folder.
struct EntryPlace {
  std::vector<std::string> folders;
  std::string file_name;  // empty when the name leaves none
};

EntryPlace PlaceOf(const std::string& name) {
  std::string cleaned = name;
  // Colons are dropped before the split. So "ppt:\\a.xml" and "ppt\\a.xml" land in the same place.
  cleaned.erase(std::remove(cleaned.begin(), cleaned.end(), ':'), cleaned.end());

  // Everything before the last backslash names folders; the rest is the file's name.
  size_t last = cleaned.rfind('\\');
  // For example, "ppt\\slides\\slide1.xml" gives folders "ppt\\slides" and file "slide1.xml".
  // "ppt\\slides\\" gives no file name at all.
  std::string file_name = last == std::string::npos ? cleaned : cleaned.substr(last + 1);
  std::string folders = last == std::string::npos ? std::string() : cleaned.substr(0, last);
  EntryPlace place{SafeEntryComponents(folders), {}};
  if (!file_name.empty() && file_name != "." && file_name != "..") {
    place.file_name = std::move(file_name);
  }
  return place;
}

}  // namespace

EntryPath PrepareEntryPath(const std::string& base, const std::string& name) {
  const EntryPlace place = PlaceOf(name);
  EntryPath result;
  std::string path = base;
  if (path.empty() || path.back() != '/') {
    path += '/';
  }
  for (const std::string& folder : place.folders) {
    path += folder;
    // The mode is 0700 and an existing folder is accepted, since parts share folders. A failed
    // folder is noted, and the path still goes on through it.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      result.folder_errors.push_back(errno);
    }
    path += '/';
  }
  if (!place.file_name.empty()) {
    result.path = path + place.file_name;
  }
  return result;
}

std::string EntryRelativePath(const std::string& name) {
  const EntryPlace place = PlaceOf(name);
  // A name with folders but no file name gives an empty path. This matches PrepareEntryPath, which
  // then leaves its path empty.
  if (place.file_name.empty()) {
    return {};
  }
  std::string path;
  for (const std::string& folder : place.folders) {
    path += folder + "/";
  }
  return path + place.file_name;
}

void DeleteFolderContents(const std::string& folder) {
  DeleteTreeContents(folder);
}

bool DeleteOwnFolder(const std::string& root) {
  // The ownership check comes before anything is deleted. The folder itself is removed only after
  // its contents.
  if (!IsOwnFolder(root)) {
    return false;
  }
  DeleteFolderContents(root);
  RemoveEmptyFolder(root);
  return true;
}

}  // namespace zizo
