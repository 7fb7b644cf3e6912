// The extraction loop of one work folder.
#include "jobs/entry_extraction.h"

#include "engine/content_types.h"
#include "engine/entry_table.h"
#include "engine/extract_entry.h"
#include "engine/workspace.h"
#include "platform/os_error.h"

namespace zizo {

std::string MakeEntryPath(ViewOps& view, const std::string& base, const std::string& name) {
  EntryPath entry = PrepareEntryPath(base, name);
  for (int error : entry.folder_errors) {
    view.AppMessageBox(BoxOwner::None, OsErrorText(error), kBoxInformationOk);
  }
  return entry.path;
}

void ExtractAllEntries(ViewOps& view, const std::string& workFolder,
                       const std::string& sourcePath) {
  ExtractEntriesInto(view, workFolder, sourcePath, nullptr,
                     [&workFolder] { WriteContentTypes(workFolder); });
}

void ExtractEntriesInto(ViewOps& view, const std::string& workFolder, const std::string& sourcePath,
                        const EntryExtracted& on_entry, const std::function<void()>& finish) {
  const EntryTable& table = view.Entries();
  const int count = table.Count();
  view.ResetEstimate(ProgressBar::File);
  view.SetRange(ProgressBar::File, static_cast<uint16_t>(count));
  view.SetPos(ProgressBar::File, 0);
  for (int i = 0; i < count; ++i) {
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

}  // namespace zizo
