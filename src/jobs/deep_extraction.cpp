// The deep strategy's steps.
#include "jobs/deep_extraction.h"

#include <algorithm>
#include <set>
#include <string>

#include "salvage/salvage_pass.h"
#include "workspace/folder_part_store.h"

namespace zizo {

namespace {

// The file bar follows the scan's position in the file, in this many steps.
constexpr int kFileBarSteps = 1000;

// The parts of the package that salvage found and lost, as completion names them.
std::set<std::string> LostPartNames(const SalvageFindings& salvage) {
  std::set<std::string> lost;
  for (const PartFinding& part : salvage.parts) {
    if (part.check == EntryCheck::Lost) {
      std::string name = part.name;
      std::replace(name.begin(), name.end(), '\\', '/');
      lost.insert(std::move(name));
    }
  }
  return lost;
}

}  // namespace

SalvageFindings DeepSalvageIntoFolder(ViewOps& view, ScanSource& source,
                                      const std::string& workFolder, const RunFlag& run_flag) {
  view.ResetEstimate(ProgressBar::File);
  view.SetRange(ProgressBar::File, kFileBarSteps);
  view.SetPos(ProgressBar::File, 0);
  int shown = 0;
  const uint64_t length = source.Length();
  DiscardingPartStore nothing;
  FolderPartStore folder(workFolder);
  PartStore& store = workFolder.empty() ? static_cast<PartStore&>(nothing) : folder;
  SalvageFindings found =
      DeepSalvage(source, store, RunCheck::FileInHand(run_flag), [&](uint64_t position) {
        const int step =
            length == 0 ? kFileBarSteps
                        : static_cast<int>(std::min(position, length) * kFileBarSteps / length);
        if (step != shown) {
          shown = step;
          view.SetPos(ProgressBar::File, step);
        }
      });
  // The view's table is made once, from the findings: it lists what the findings say.
  view.Entries() = RowsOf(found);
  return found;
}

FileFindings CompleteDeepSalvage(ViewOps& view, const std::string& workFolder,
                                 SalvageFindings found, const std::string& path) {
  FileFindings findings;
  findings.mode = SalvageMode::Deep;
  findings.salvage = std::move(found);
  findings.holdsPresentation = HoldsPresentation(findings.salvage);
  // Completion would make a package of synthesised parts alone: that is no repaired deck.
  if (findings.holdsPresentation) {
    const bool damaged = !findings.salvage.unusableNames.empty() ||
                         std::any_of(findings.salvage.parts.begin(), findings.salvage.parts.end(),
                                     [](const PartFinding& part) { return !IsWhole(part.check); });
    findings.completion =
        CompletePackage(workFolder, LostPartNames(findings.salvage), path, damaged);
  }
  view.SetPos(ProgressBar::File, kFileBarSteps);
  return findings;
}

}  // namespace zizo
