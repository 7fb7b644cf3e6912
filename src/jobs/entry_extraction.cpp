// The plain extraction of one work folder.
#include "jobs/entry_extraction.h"

#include "platform/os_error.h"
#include "platform/temp_files.h"
#include "salvage/part_spelling.h"
#include "workspace/content_types.h"
#include "workspace/extract_entry.h"
#include "workspace/workspace.h"
#include "zip/entry_table.h"

namespace zizo {

namespace {

// What became of one entry the plain way: kept unchecked, or lost to its name or the machine.
PartFinding FindingOf(const SalvagedEntry& entry, const std::string& name, bool written,
                      int error) {
  PartFinding finding;
  finding.name = name;
  finding.header = entry.dataOffset;
  if (written) {
    return finding;
  }
  finding.check = EntryCheck::Lost;
  finding.damage = Damage::NotWritten;
  finding.error = error;
  return finding;
}

}  // namespace

SalvageFindings ExtractEntries(ViewOps& view, const std::string& workFolder,
                               const ExclusiveFile& source,
                               const std::filesystem::path& scratchFolder,
                               const RunFlag& run_flag) {
  SalvageFindings findings;
  const EntryTable& table = view.Entries();
  const int count = table.Count();
  view.ResetEstimate(ProgressBar::File);
  view.SetRange(ProgressBar::File, static_cast<uint16_t>(count));
  view.SetPos(ProgressBar::File, 0);
  // Names that differ only in case are one part: a later one replaces the first spelling's file.
  PartSpelling spelling;
  for (int i = 0; i < count; ++i) {
    if (StopsFileInHand(run_flag)) {
      findings.cutShort = true;
      return findings;  // the caller drops the half-filled folder
    }
    const EntryPath output = PrepareEntryPath(workFolder, spelling.Canonical(table.NameAt(i)));
    PartWrite written;
    if (!output.path.empty()) {
      written = ExtractEntry(table.EntryAt(i), source, output.path, scratchFolder);
    }
    // A folder that could not be made is why its part could not be written.
    const int error = output.folder_errors.empty() ? written.error : output.folder_errors[0];
    if (!written.written && IsMachineFailure(error)) {
      findings.failures.push_back({table.NameAt(i), error});
    }
    // The plain scan checks nothing: a part whose data does not fit is not written, unsaid, and
    // a folder entry has nothing to write. One that its name kept out (or the machine) is a
    // finding.
    if (written.written || error != 0) {
      findings.parts.push_back(
          FindingOf(table.EntryAt(i), table.NameAt(i), written.written, error));
    } else if (!output.path.empty()) {
      ++findings.plainLeftOut;  // its data did not fit its sizes
    }
    view.SetPos(ProgressBar::File, i);
  }
  findings.plainLeftOut += table.Unsized();
  if (const WriteResult types = WriteContentTypes(workFolder); !types) {
    findings.failures.push_back({kContentTypesName, types.error});
  }
  view.SetPos(ProgressBar::File, count);
  return findings;
}

std::vector<PartFailure> ExtractAllEntries(ViewOps& view, const std::string& workFolder,
                                           const ExclusiveFile& source,
                                           const std::filesystem::path& scratchFolder,
                                           const RunFlag& run_flag) {
  return ExtractEntries(view, workFolder, source, scratchFolder, run_flag).failures;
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
