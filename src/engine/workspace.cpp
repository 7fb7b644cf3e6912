// The workspace.
#include "engine/workspace.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "engine/content_types.h"
#include "engine/entry_table.h"
#include "engine/extract_entry.h"
#include "platform/entry_path.h"
#include "platform/os_error.h"
#include "platform/private_folder.h"
#include "platform/temp_files.h"
#include "platform/tree_delete.h"

namespace zizo {

std::string WorkRootPath() {
  return (TempFolder() / "ptmTmp").string();
}

// A slash is added only when the root lacks one. For example, root "/tmp/ptmTmp", a FileNamePart
// result of "deck.pptx" and row 3 give "/tmp/ptmTmp/deck.pptx3".
std::string WorkFolderPath(const std::string& root, const std::string& inputPath, int row) {
  std::string folder = root;
  if (folder.empty() || folder.back() != '/') {
    folder += '/';
  }
  return folder + FileNamePart(inputPath) + std::to_string(row);
}

// Turns a backslash-separated entry name into a path below `base`, making each folder with mode
// 0700 on the way. It returns an empty string when no usable file name remains.
std::string MakeEntryPath(ViewOps& view, const std::string& base, const std::string& name) {
  std::string cleaned = name;
  // Every colon is dropped, so "a:b" becomes "ab".
  cleaned.erase(std::remove(cleaned.begin(), cleaned.end(), ':'), cleaned.end());

  // Everything before the last backslash names folders; the rest is the file's name.
  size_t last = cleaned.rfind('\\');
  std::string file_name = last == std::string::npos ? cleaned : cleaned.substr(last + 1);
  std::string folders = last == std::string::npos ? std::string() : cleaned.substr(0, last);

  std::string path = base;
  if (path.empty() || path.back() != '/') {
    path += '/';
  }
  for (const std::string& folder : SafeEntryComponents(folders)) {
    path += folder;
    // A folder that already exists is fine. Any other mkdir failure is shown in a box, and the
    // path is still built on.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      view.AppMessageBox(BoxOwner::None, OsErrorText(errno), kBoxInformationOk);
    }
    path += '/';
  }
  // A name ending in a backslash, such as "ppt\", leaves an empty file name. Its folders are made
  // all the same.
  if (file_name.empty() || file_name == "." || file_name == "..") {
    return {};
  }
  return path + file_name;
}

void ExtractAllEntries(ViewOps& view, const std::string& workFolder,
                       const std::string& sourcePath) {
  // There is no per-entry callback here. The content types are written once, after every entry has
  // been tried.
  ExtractEntriesInto(view, workFolder, sourcePath, nullptr,
                     [&workFolder] { WriteContentTypes(workFolder); });
}

// For each row, on_entry gets the output path and whether the entry was written. A path is empty
// when the name gave no file. `finish` runs after the last entry and before the bar is set to the
// full count.
void ExtractEntriesInto(ViewOps& view, const std::string& workFolder, const std::string& sourcePath,
                        const EntryExtracted& on_entry, const std::function<void()>& finish) {
  const EntryTable& table = view.Entries();
  const int count = table.Count();
  view.ResetEstimate(ProgressBar::File);
  view.SetRange(ProgressBar::File, static_cast<uint16_t>(count));
  view.SetPos(ProgressBar::File, 0);
  for (int i = 0; i < count; ++i) {
    // The catch also swallows anything thrown by on_entry, so one failing row never stops the
    // loop.
    try {
      std::string outputPath = MakeEntryPath(view, workFolder, table.NameAt(i));
      bool written = !outputPath.empty() && ExtractEntry(table.EntryAt(i), sourcePath, outputPath);
      if (on_entry) {
        on_entry(i, outputPath, written);
      }
    } catch (...) {
      // An entry that fails in any way is simply missing from the work folder.
    }
    view.SetPos(ProgressBar::File, i);
  }
  if (finish) {
    finish();
  }
  view.SetPos(ProgressBar::File, count);
}

void DeleteFolderContents(const std::string& folder) {
  DeleteTreeContents(folder);
}

// Does nothing unless IsOwnFolder accepts `root`. The preview is cleared before the contents are
// deleted and the emptied root is removed.
void DeleteWorkRoot(ViewOps& view, const std::string& root) {
  if (!IsOwnFolder(root)) {
    return;
  }
  view.SetPreview(std::string(), kPreviewPicture);
  DeleteFolderContents(root);
  RemoveEmptyFolder(root);
}

}  // namespace zizo
