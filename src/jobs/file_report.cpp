// Saying what the repair of one file found.
#include "jobs/file_report.h"

#include "jobs/findings_text.h"
#include "jobs/log_text.h"
#include "package/media_files.h"
#include "platform/entry_path.h"
#include "platform/os_error.h"
#include "workspace/workspace.h"

namespace zizo {

namespace {

PartNames NamesOf(const FileFindings& findings) {
  return PartNamesIn(findings.mode);
}

void Log(ViewOps& view, const std::string& path, const LogText& line) {
  view.AppendLog(path + line.text, line.colour);
}

// The parts, copies and packages the salvage found, and what completion did.
void LogFindings(ViewOps& view, const std::string& path, const FileFindings& findings) {
  const SalvageFindings& salvage = findings.salvage;
  const PartNames names = NamesOf(findings);
  for (const LogText& line : TransferTexts(findings.transfer)) {
    Log(view, path, line);
  }
  if (std::optional<LogText> line = TextModeText(salvage)) {
    Log(view, path, *line);
  }
  if (std::optional<LogText> line = SpacesForZerosText(salvage)) {
    Log(view, path, *line);
  }
  for (const PartFinding& part : salvage.parts) {
    if (std::optional<LogText> line = PartText(part, names)) {
      Log(view, path, *line);
    }
    if (std::optional<LogText> line = RenamedText(part, names)) {
      Log(view, path, *line);
    }
  }
  for (const UnusableName& unusable : salvage.unusableNames) {
    Log(view, path, UnusableNameText(unusable));
  }
  if (salvage.unusableNamesUnsaid > 0) {
    Log(view, path, UnsaidNamesText(salvage.unusableNamesUnsaid));
  }
  for (const LeftOutCopy& copy : salvage.copies) {
    Log(view, path, CopyText(copy, names));
  }
  if (salvage.leadingRun) {
    Log(view, path, LeadingRunText(*salvage.leadingRun));
  }
  for (const InnerPackage& inner : salvage.inner) {
    Log(view, path, InnerPackageText(inner));
  }
  for (const RecordSpan& records : salvage.otherDirectories) {
    Log(view, path, OtherDirectoryText(records));
  }
  if (salvage.otherPackageAt) {
    Log(view, path, OtherPackageText(*salvage.otherPackageAt));
  }
  if (salvage.otherPackageAt && salvage.keptAfterOtherPackage > 0) {
    Log(view, path,
        KeptAfterOtherPackageText(salvage.keptAfterOtherPackage, *salvage.otherPackageAt));
  }
  const UnwrittenParts unwritten = UnwrittenOf(salvage.failures);
  for (const LogText& line : EditLines(findings.completion.edits, unwritten)) {
    Log(view, path, line);
  }
}

// Parts the machine could not write, from the salvage and from completion.
std::vector<PartFailure> MachineFailures(const FileFindings& findings) {
  std::vector<PartFailure> failures = findings.salvage.failures;
  failures.insert(failures.end(), findings.completion.failures.begin(),
                  findings.completion.failures.end());
  return failures;
}

// "part NAME could not be written: REASON", as the log and the message box say it.
std::string LostPartText(const PartFailure& failure, PartNames names) {
  return "part " + NameOf(failure.entryName, names) +
         " could not be written: " + OsErrorText(failure.error);
}

void ReportMachineFailures(ViewOps& view, const std::string& path,
                           const std::vector<PartFailure>& failures, PartNames names,
                           JobReport& report) {
  for (const PartFailure& failure : failures) {
    view.AppendLog(path + " " + LostPartText(failure, names) + "....\r\n", kRed);
  }
  if (!failures.empty() && !report.machine_failure_shown) {
    report.machine_failure_shown = true;
    view.AppMessageBox(BoxOwner::None, path + ": " + LostPartText(failures.front(), names),
                       kBoxInformationOk);
  }
}

void MarkRowRepaired(ViewOps& view, int row, const std::string& path, const std::string& folder,
                     RepairOutcome outcome, bool machine_failures) {
  view.ReplaceRow(row, path,
                  outcome == RepairOutcome::Whole ? kImageRepaired : kImageRepairedWithLosses);
  view.SetRowWorkFolder(row, folder);
  view.AppendLog(path + " preview of file is available....\r\n", kBlack);
  if (machine_failures) {
    view.AppendLog(path + " repaired with missing parts....\r\n", kRed);
  } else {
    view.AppendLog(path + "  Repaired....\r\n", kGreen);
  }
  view.AppendLog(kFileSeparator, kBlack);
  view.SetRowData(row, kRowRepaired);
}

// "6 pictures, 1 sound or movie and 4 embedded files".
std::string UsableFilesText(const UsableFiles& usable) {
  std::vector<std::string> kinds;
  if (usable.pictures > 0)
    kinds.push_back(Plural(usable.pictures, "picture", "pictures"));
  if (usable.soundsAndMovies > 0)
    kinds.push_back(Plural(usable.soundsAndMovies, "sound or movie", "sounds and movies"));
  if (usable.embedded > 0)
    kinds.push_back(Plural(usable.embedded, "embedded file", "embedded files"));
  std::string text;
  for (size_t i = 0; i < kinds.size(); ++i)
    text += (i == 0 ? "" : i + 1 == kinds.size() ? " and " : ", ") + kinds[i];
  return text;
}

// Deep salvage that kept nothing of the presentation: parts written anew alone are no deck.
// What survived that a user can still use without it stays for the save to copy out.
void MarkRowWithoutPresentation(ViewOps& view, int row, const std::string& path,
                                const std::string& folder) {
  const UsableFiles usable = CountUsableFiles(folder);
  view.ReplaceRow(row, path, kImageNotRepaired);
  view.AppendLog(path + " holds no slide or slide master that survived and is not repaired....\r\n",
                 kRed);
  if (usable.Total() == 0) {
    DeleteOwnFolder(folder);
    view.AppendLog(kFileSeparator, kBlack);
    view.SetRowData(row, kRowNotRepaired);
    return;
  }
  view.SetRowWorkFolder(row, folder);
  view.AppendLog(path + " " + UsableFilesText(usable) +
                     " survived: saving copies them into the folder " + FileNamePart(path) +
                     "_MediaContent of the destination....\r\n",
                 kRed);
  view.AppendLog(kFileSeparator, kBlack);
  view.SetRowData(row, kRowSurvivorsOnly);
}

}  // namespace

RepairOutcome ReportFile(ViewOps& view, int row, const std::string& path, const std::string& folder,
                         const FileFindings& findings, JobReport& report) {
  LogFindings(view, path, findings);
  const DeepSummary summary = SummaryOf(findings.salvage, findings.completion);
  if (findings.Checked()) {
    view.AppendLog(path + DeepSummaryText(summary), kBlack);
  }
  if (std::optional<LogText> losses = LossesText(summary)) {
    Log(view, path, *losses);
  }
  const std::vector<PartFailure> failures = MachineFailures(findings);
  ReportMachineFailures(view, path, failures, NamesOf(findings), report);
  if (findings.Checked() && !findings.holdsPresentation) {
    MarkRowWithoutPresentation(view, row, path, folder);
    return RepairOutcome::Failed;
  }
  RepairOutcome outcome = RepairOutcome::Whole;
  if (!failures.empty()) {
    outcome = RepairOutcome::Failed;
  } else if (HasLosses(summary)) {
    outcome = RepairOutcome::WithLosses;
  }
  MarkRowRepaired(view, row, path, folder, outcome, !failures.empty());
  // The plain scan's log and row stay as they always were, but what it left out is no whole
  // repair to whoever counts outcomes.
  if (outcome == RepairOutcome::Whole && findings.salvage.plainLeftOut > 0) {
    outcome = RepairOutcome::WithLosses;
  }
  return outcome;
}

}  // namespace zizo
