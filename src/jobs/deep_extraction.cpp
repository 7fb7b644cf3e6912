// Deep salvage of one file's work folder.
#include "jobs/deep_extraction.h"

#include "engine/entry_table.h"
#include "engine/package_completion.h"
#include "engine/part_check.h"
#include "jobs/entry_extraction.h"

namespace zizo {

namespace {

std::string Plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string DeepSummaryText(const DeepSummary& s) {
  return " deep salvage: " + Plural(s.found, "part", "parts") + " found, " +
         std::to_string(s.recovered) + " recovered, " +
         Plural(s.mismatches, "CRC-32 mismatch", "CRC-32 mismatches") + ", " +
         std::to_string(s.synthesised) + " synthesised, " +
         Plural(s.dropped, "relationship", "relationships") + " dropped....\r\n";
}

DeepSummary DeepExtractAll(ViewOps& view, const std::string& workFolder,
                           const std::string& sourcePath) {
  EntryTable& table = view.Entries();
  DeepSummary summary;
  summary.found = table.Count();
  for (int i = 0; i < table.Count(); ++i) {
    table.SetCheck(i, EntryCheck::Lost);  // until a part is written for it
  }
  PackageCompletion completion;
  ExtractEntriesInto(
      view, workFolder, sourcePath,
      [&](int row, const std::string& outputPath, bool written) {
        table.SetCheck(row, CheckPart(table.EntryAt(row), outputPath, written));
      },
      [&] { completion = CompletePackage(workFolder); });

  for (int i = 0; i < table.Count(); ++i) {
    const EntryCheck check = table.EntryAt(i).check;
    if (check != EntryCheck::Lost)
      ++summary.recovered;
    if (check == EntryCheck::CrcMismatch) {
      ++summary.mismatches;
      view.AppendLog(sourcePath + " part " + table.NameAt(i) +
                         " does not match its CRC-32 and is kept as found....\r\n",
                     kRed);
    }
  }
  for (const std::string& part : completion.synthesised) {
    view.AppendLog(sourcePath + " part " + part + " was missing and is written anew....\r\n",
                   kBlack);
  }
  for (const DroppedRelationship& rel : completion.dropped) {
    view.AppendLog(sourcePath + " relationship " + rel.id + " of " + rel.relsPart +
                       " to lost part " + rel.target + " is dropped....\r\n",
                   kBlack);
  }
  summary.synthesised = static_cast<int>(completion.synthesised.size());
  summary.dropped = static_cast<int>(completion.dropped.size());
  view.AppendLog(sourcePath + DeepSummaryText(summary), kBlack);
  return summary;
}

}  // namespace zizo
