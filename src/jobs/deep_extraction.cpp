// The deep strategy's view side.
#include "jobs/deep_extraction.h"

#include "workspace/folder_part_store.h"
#include "zip/entry_table.h"

namespace zizo {

namespace {

// The file bar follows the scan's position in the file, in this many steps.
constexpr int kFileBarSteps = 1000;

std::string Plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

void LogEntryChecks(ViewOps& view, const std::string& sourcePath, DeepSummary& summary) {
  const EntryTable& table = view.Entries();
  for (int i = 0; i < table.Count(); ++i) {
    switch (table.EntryAt(i).check) {
      case EntryCheck::CrcMismatch:
        ++summary.mismatches;
        view.AppendLog(sourcePath + " part " + table.NameAt(i) +
                           " does not match its CRC-32 and is kept as found....\r\n",
                       kRed);
        break;
      case EntryCheck::Corrected:
        ++summary.corrected;
        view.AppendLog(sourcePath + " part " + table.NameAt(i) +
                           " had one damaged bit, which its CRC-32 found and set right....\r\n",
                       kBlack);
        break;
      case EntryCheck::Partial:
        ++summary.partial;
        view.AppendLog(sourcePath + " part " + table.NameAt(i) +
                           " is damaged and was recovered in part....\r\n",
                       kRed);
        break;
      case EntryCheck::Lost:
        continue;
      case EntryCheck::Good:
      case EntryCheck::NotChecked:
        break;
    }
    ++summary.recovered;
  }
}

void LogCompletion(ViewOps& view, const std::string& sourcePath,
                   const PackageCompletion& completion) {
  for (const std::string& part : completion.synthesised) {
    view.AppendLog(sourcePath + " part " + part + " was missing and is written anew....\r\n",
                   kBlack);
  }
  for (const std::string& slide : completion.emptySlides) {
    view.AppendLog(
        sourcePath + " slide " + slide + " was lost and keeps its place as an empty slide....\r\n",
        kRed);
  }
  for (const std::string& slide : completion.adoptedSlides) {
    view.AppendLog(sourcePath + " slide " + slide +
                       " was missing from the slide list and is put back into it....\r\n",
                   kBlack);
  }
  for (const DroppedRelationship& rel : completion.dropped) {
    view.AppendLog(sourcePath + " relationship " + rel.id + " of " + rel.relsPart +
                       " to lost part " + rel.target + " is dropped....\r\n",
                   kBlack);
  }
}

}  // namespace

DeepScanResult DeepSalvageIntoFolder(ViewOps& view, ScanSource& source,
                                     const std::string& workFolder, const RunFlag& run_flag) {
  view.ResetEstimate(ProgressBar::File);
  view.SetRange(ProgressBar::File, kFileBarSteps);
  view.SetPos(ProgressBar::File, 0);
  int shown = 0;
  const uint64_t length = source.Length();
  DiscardingPartStore nothing;
  FolderPartStore folder(workFolder);
  PartStore& store = workFolder.empty() ? static_cast<PartStore&>(nothing) : folder;
  return DeepSalvage(source, store, run_flag, view.Entries(), [&](uint64_t position) {
    const int step =
        length == 0
            ? kFileBarSteps
            : static_cast<int>(std::min<uint64_t>(position, length) * kFileBarSteps / length);
    if (step != shown) {
      shown = step;
      view.SetPos(ProgressBar::File, step);
    }
  });
}

DeepSummary CompleteDeepSalvage(ViewOps& view, const std::string& workFolder,
                                const std::string& sourcePath, const DeepScanResult& found) {
  const PackageCompletion completion = CompletePackage(workFolder);

  DeepSummary summary;
  summary.found = view.Entries().Count();
  LogEntryChecks(view, sourcePath, summary);
  if (found.otherPackageAt) {
    view.AppendLog(sourcePath + " another package begins at byte " +
                       std::to_string(*found.otherPackageAt) + "; its parts are left out....\r\n",
                   kRed);
  }
  LogCompletion(view, sourcePath, completion);
  summary.synthesised =
      static_cast<int>(completion.synthesised.size() + completion.emptySlides.size());
  summary.dropped = static_cast<int>(completion.dropped.size());
  view.AppendLog(sourcePath + DeepSummaryText(summary), kBlack);
  view.SetPos(ProgressBar::File, kFileBarSteps);
  return summary;
}

std::string DeepSummaryText(const DeepSummary& s) {
  std::string recovered = std::to_string(s.recovered) + " recovered";
  std::string how;
  if (s.partial > 0) {
    how = std::to_string(s.partial) + " in part";
  }
  if (s.corrected > 0) {
    how += (how.empty() ? "" : ", ") + std::to_string(s.corrected) + " corrected";
  }
  if (!how.empty()) {
    recovered += " (" + how + ")";
  }
  return " deep salvage: " + Plural(s.found, "part", "parts") + " found, " + recovered + ", " +
         Plural(s.mismatches, "CRC-32 mismatch", "CRC-32 mismatches") + ", " +
         std::to_string(s.synthesised) + " synthesised, " +
         Plural(s.dropped, "relationship", "relationships") + " dropped....\r\n";
}

}  // namespace zizo
