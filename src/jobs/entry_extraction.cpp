// The plain extraction of one work folder.
#include "jobs/entry_extraction.h"

#include "platform/os_error.h"
#include "platform/temp_files.h"
#include "workspace/content_types.h"
#include "workspace/extract_entry.h"
#include "workspace/workspace.h"
#include "zip/entry_table.h"
#include "zip/part_spelling.h"

namespace zizo {

std::vector<PartFailure> ExtractAllEntries(ViewOps& view, const std::string& workFolder,
                                           const ExclusiveFile& source,
                                           const std::filesystem::path& scratchFolder,
                                           const RunFlag& run_flag) {
  std::vector<PartFailure> failures;
  const EntryTable& table = view.Entries();
  const int count = table.Count();
  view.ResetEstimate(ProgressBar::File);
  view.SetRange(ProgressBar::File, static_cast<uint16_t>(count));
  view.SetPos(ProgressBar::File, 0);
  // Names that differ only in case are one part: a later one replaces the first spelling's file.
  PartSpelling spelling;
  for (int i = 0; i < count; ++i) {
    if (StopsFileInHand(run_flag)) {
      return failures;  // the caller drops the half-filled folder
    }
    const EntryPath output = PrepareEntryPath(workFolder, spelling.Canonical(table.NameAt(i)));
    PartWrite written;
    if (!output.path.empty()) {
      written = ExtractEntry(table.EntryAt(i), source, output.path, scratchFolder);
    }
    // A folder that could not be made is why its part could not be written.
    const int error = output.folder_errors.empty() ? written.error : output.folder_errors[0];
    if (!written.written && IsMachineFailure(error)) {
      failures.push_back({table.NameAt(i), error});
    }
    view.SetPos(ProgressBar::File, i);
  }
  WriteContentTypes(workFolder);
  view.SetPos(ProgressBar::File, count);
  return failures;
}

std::vector<PartFailure> ExtractAllEntries(ViewOps& view, const std::string& workFolder,
                                           const std::string& sourcePath) {
  ExclusiveFile source;
  std::error_code error;
  source.Open(sourcePath, error, FileSharing::Readers);
  const RunFlag running{1};
  return ExtractAllEntries(view, workFolder, source, TempFolder(), running);
}

}  // namespace zizo
