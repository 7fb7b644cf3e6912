// Saying what the repair of one file found.
#include "jobs/file_report.h"

#include "jobs/deck_outcome.h"
#include "jobs/findings_text.h"
#include "jobs/log_text.h"
#include "jobs/outcome_file.h"
#include "jobs/outcome_text.h"
#include "jobs/preview.h"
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

// The parts, copies and packages the salvage found, and what completion did: the part-level
// lines, each after the file's path in the log.
std::vector<LogText> FindingLines(const FileFindings& findings) {
  const SalvageFindings& salvage = findings.salvage;
  const PartNames names = NamesOf(findings);
  std::vector<LogText> lines = TransferTexts(findings.transfer);
  auto add = [&lines](std::optional<LogText> line) {
    if (line)
      lines.push_back(std::move(*line));
  };
  add(TextModeText(salvage));
  add(SpacesForZerosText(salvage));
  for (const PartFinding& part : salvage.parts) {
    add(PartText(part, names));
    add(RenamedText(part, names));
  }
  for (const UnusableName& unusable : salvage.unusableNames) {
    add(UnusableNameText(unusable));
  }
  if (salvage.unusableNamesUnsaid > 0) {
    add(UnsaidNamesText(salvage.unusableNamesUnsaid));
  }
  for (const LeftOutCopy& copy : salvage.copies) {
    add(CopyText(copy, names));
  }
  if (salvage.leadingRun) {
    add(LeadingRunText(*salvage.leadingRun));
  }
  for (const InnerPackage& inner : salvage.inner) {
    add(InnerPackageText(inner));
  }
  for (const RecordSpan& records : salvage.otherDirectories) {
    add(OtherDirectoryText(records));
  }
  if (salvage.otherPackageAt) {
    add(OtherPackageText(*salvage.otherPackageAt));
  }
  if (salvage.otherPackageAt && salvage.keptAfterOtherPackage > 0) {
    add(KeptAfterOtherPackageText(salvage.keptAfterOtherPackage, *salvage.otherPackageAt));
  }
  const UnwrittenParts unwritten = UnwrittenOf(salvage.failures);
  for (LogText& line : EditLines(findings.completion.edits, unwritten)) {
    lines.push_back(std::move(line));
  }
  return lines;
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
  // Said only when there is a picture to preview: the preview would say "No image" otherwise.
  if (HasPreviewPicture(folder)) {
    view.AppendLog(path + " preview of file is available....\r\n", kBlack);
  }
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
  return JoinedWithAnd(kinds);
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

// The plain outcome of a deep repair that kept a presentation, in `record`: said, and, when
// the deck lost anything, kept in the outcome file the save puts beside the package.
void ReportOutcome(ViewOps& view, FileRecord& record) {
  record.deck = DeckOutcomeOf(*record.findings, record.workFolder);
  const bool losses = HasLosses(record.summary);
  record.sentences = OutcomeSentences(record.deck, losses);
  const std::vector<LogText>& sentences = record.sentences;
  view.AppendOutcome(record.path, sentences);
  if (!losses)
    return;
  std::vector<LogText> details = record.details;
  details.push_back({DeepSummaryText(record.summary), kBlack});
  if (std::optional<LogText> line = LossesText(record.summary))
    details.push_back(*line);
  if (std::error_code error =
          WriteOutcomeFile(record.workFolder, OutcomeFileText(record.path, sentences, details))) {
    view.AppendLog(record.path + " what was lost could not be kept for the save: " +
                       OsErrorText(error.value()) + "....\r\n",
                   kRed);
  }
}

}  // namespace

RepairOutcome ReportFile(ViewOps& view, int row, const std::string& path, const std::string& folder,
                         const FileFindings& findings, JobReport& report) {
  FileRecord record;
  record.path = path;
  record.workFolder = folder;
  record.findings = &findings;
  record.details = FindingLines(findings);
  for (const LogText& line : record.details) {
    Log(view, path, line);
  }
  record.summary = SummaryOf(findings.salvage, findings.completion);
  const DeepSummary& summary = record.summary;
  if (findings.Checked()) {
    view.AppendLog(path + DeepSummaryText(summary), kBlack);
  }
  if (std::optional<LogText> losses = LossesText(summary)) {
    Log(view, path, *losses);
  }
  const std::vector<PartFailure> failures = MachineFailures(findings);
  ReportMachineFailures(view, path, failures, NamesOf(findings), report);
  if (findings.Checked() && findings.holdsPresentation) {
    ReportOutcome(view, record);
  }
  if (report.on_record) {
    report.on_record(record);
  }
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
