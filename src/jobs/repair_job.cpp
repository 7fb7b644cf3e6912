// The repair job.
#include "jobs/repair_job.h"

#include "jobs/file_report.h"
#include "jobs/file_scan.h"
#include "jobs/foreign_file_text.h"
#include "jobs/log_text.h"
#include "jobs/salvage_strategy.h"
#include "jobs/verified_parts.h"
#include "jobs/view_states.h"
#include "platform/os_error.h"
#include "platform/private_folder.h"
#include "workspace/workspace.h"
#include "zip/entry_table.h"

namespace zizo {

namespace {

// What became of one listed file before its findings are said.
enum class FileStep {
  NotOpened,  // it could not be opened: the reason is said, the row gets the red cross
  Unscanned,  // its work folder could not be made: the reason is said, the row keeps its status
  Stopped,    // the user stopped the job before its scan was done, or left
  NoParts,    // nothing of a package was found in it
  NotADeck,   // it is plainly something else: a protected document, a web page, a workbook
  Salvaged,   // its findings are to be said
};

void MarkRowStopped(ViewOps& view, int row, const std::string& path) {
  view.ReplaceRow(row, path, kImageNotRepaired);
  view.AppendLog(path + " file is not extracting as process has been stop by the user.... \r\n",
                 kBlack);
  view.AppendLog(path + " not Repaired....\r\n", kRed);
  view.AppendLog(kFileSeparator, kBlack);
  view.SetRowData(row, kRowNotRepaired);
}

// A file in which nothing of a package was found is no repaired presentation.
void MarkRowWithoutParts(ViewOps& view, int row, const std::string& path) {
  view.ReplaceRow(row, path, kImageNotRepaired);
  view.AppendLog(path + " holds no presentation parts and is not repaired....\r\n", kRed);
  view.AppendLog(kFileSeparator, kBlack);
  view.SetRowData(row, kRowNotRepaired);
}

// A file that is no deck at all is named for what it is, and nothing of it is repaired.
void MarkRowNotADeck(ViewOps& view, int row, const std::string& path, const ForeignFile& file) {
  view.ReplaceRow(row, path, kImageNotRepaired);
  const LogText line = ForeignFileText(file);
  view.AppendLog(path + line.text, line.colour);
  view.AppendLog(kFileSeparator, kBlack);
  view.SetRowData(row, kRowNotRepaired);
}

// Scans `path` and fills its work folder, reading every part through one shared open of the
// file; `findings` gets what the strategy found, `foreign` what a file that is no deck is. A
// scan cut short by Stop leaves no work folder.
FileStep SalvageFile(const JobParams& params, SalvageStrategy& strategy, const std::string& root,
                     const std::string& folder, const std::string& path, FileFindings& findings,
                     std::optional<ForeignFile>& foreign) {
  ViewOps& view = *params.view;
  params.verified->Forget(folder);
  ExclusiveFile input;
  ScanEnd scan;
  strategy.Name(path);
  if (!SalvageScan(view, path, *params.run_flag, strategy, folder, input, &scan)) {
    return scan.notOpened ? FileStep::NotOpened : FileStep::Unscanned;
  }
  if (scan.foreign) {
    foreign = std::move(scan.foreign);
    return FileStep::NotADeck;
  }
  if (!scan.whole) {
    DeleteOwnFolder(folder);
    return FileStep::Stopped;
  }
  if (view.Entries().Count() == 0) {
    DeleteOwnFolder(folder);
    return FileStep::NoParts;
  }
  if ((foreign = RecogniseOtherPackage(view.Entries()))) {
    DeleteOwnFolder(folder);
    return FileStep::NotADeck;
  }
  if (params.on_scanned && !strategy.ListsAfterExtraction()) {
    params.on_scanned(path, view.Entries());
  }
  findings = strategy.Finish(view, folder, input, root, *params.run_flag);
  findings.transfer = std::move(scan.transfer);
  if (StopsFileInHand(*params.run_flag) || findings.salvage.cutShort) {
    DeleteOwnFolder(folder);
    return FileStep::Stopped;
  }
  if (params.on_scanned && strategy.ListsAfterExtraction()) {
    params.on_scanned(path, view.Entries());
  }
  if (findings.Checked()) {
    params.verified->Record(folder, VerifiedStreamsOf(path, input.Fd(), folder, findings));
  }
  return FileStep::Salvaged;
}

// Repairs one row and marks it. False when the file could not be opened (its row gets the red
// cross) or its processing failed part-way (the row keeps its status).
bool RepairOneFile(const JobParams& params, SalvageStrategy& strategy, const std::string& root,
                   int row, const std::string& path, JobReport& report) {
  ViewOps& view = *params.view;
  const std::string folder = WorkFolderPath(root, path, row);
  RepairOutcome outcome = RepairOutcome::Failed;
  view.BeginFileLog(path);
  try {
    FileFindings findings;
    std::optional<ForeignFile> foreign;
    switch (SalvageFile(params, strategy, root, folder, path, findings, foreign)) {
      case FileStep::NotOpened:
        view.ReplaceRow(row, path, kImageNotRepaired);
        view.SetRowData(row, kRowNotRepaired);
        return false;
      case FileStep::Unscanned:
        return false;
      case FileStep::Stopped:
        MarkRowStopped(view, row, path);
        break;
      case FileStep::NoParts:
        MarkRowWithoutParts(view, row, path);
        break;
      case FileStep::NotADeck:
        MarkRowNotADeck(view, row, path, *foreign);
        break;
      case FileStep::Salvaged:
        outcome = ReportFile(view, row, path, folder, findings, report);
        break;
    }
  } catch (const std::exception& error) {
    // Said here with its reason; the caller logs the file as failed.
    view.AppendLog(path + " could not be repaired: " + error.what() + "....\r\n", kRed);
    return false;
  } catch (...) {
    view.AppendLog(path + " could not be repaired: an unknown error....\r\n", kRed);
    return false;
  }
  if (params.on_repaired) {
    params.on_repaired(path, outcome);
  }
  return true;
}

// Every row from `first` on after the user stopped the job.
void MarkRowsStopped(const JobParams& params, int first, int count) {
  ViewOps& view = *params.view;
  for (int row = first; row < count; ++row) {
    const std::string path = view.RowText(row);
    MarkRowStopped(view, row, path);
    if (params.on_repaired) {
      params.on_repaired(path, RepairOutcome::Failed);
    }
  }
}

}  // namespace

void OnRepairFiles(JobParams& params, const std::function<void()>& start_worker) {
  ViewOps& view = *params.view;
  EnterRepairingState(view);
  params.run_flag->store(1);
  view.SetLogText(std::string());
  // Neither bar may show the last job's estimate, even for a first file that does not open.
  view.ResetEstimate(ProgressBar::File);
  view.ResetEstimate(ProgressBar::Total);
  view.SetPos(ProgressBar::File, 0);
  view.SetPos(ProgressBar::Total, 0);
  // The preview lets go of any picture of the last run, whose work folders the worker deletes.
  view.SetPreview(std::string(), kPreviewRepairing);
  start_worker();
}

namespace {

// Steps through every row of the file list: scan, extract and mark it, or mark it stopped.
void RepairRows(const JobParams& params, int count) {
  ViewOps& view = *params.view;
  const std::shared_ptr<SalvageStrategy> strategy = StrategyOf(params);
  JobReport report;
  report.on_record = params.on_record;
  const std::string root = JobWorkRoot(params);
  // The work root sits in a shared folder: a link or another user's folder there is refused.
  std::error_code root_error = EnsurePrivateFolder(root);
  if (root_error) {
    view.AppMessageBox(BoxOwner::None, root + ": " + OsErrorText(root_error), kBoxInformationOk);
  }

  view.ShowProgressRows(true, true);
  view.Relayout();
  view.ResetEstimate(ProgressBar::Total);
  view.SetRange(ProgressBar::Total, static_cast<uint16_t>(count));
  view.SetPos(ProgressBar::Total, 0);

  for (int row = 0; row < count; ++row) {
    std::string path = view.RowText(row);
    view.Entries().Clear();
    if (!KeepsRunning(*params.run_flag)) {
      MarkRowsStopped(params, row, count);
      break;
    }
    if (root_error || !RepairOneFile(params, *strategy, root, row, path, report)) {
      view.AppendLog(path + " extraction of file failed....\r\n", kBlack);
      if (params.on_repaired) {
        params.on_repaired(path, RepairOutcome::Failed);
      }
    }
    view.SetPos(ProgressBar::Total, row + 1);
  }
}

void FinishRepair(ViewOps& view, RunFlag& run_flag, int count) {
  view.SetPos(ProgressBar::Total, count);
  view.SetPreview(std::string(), kPreviewPickRow);
  view.AppendLog("Repairing process completed....\r\n", kBlack);
  view.AppendLog(kJobSeparator, kBlack);
  EnterRepairedState(view);
  run_flag.store(0);
  view.ShowProgressRows(false, false);
  view.Relayout();
}

}  // namespace

int RepairWorker(const JobParams& params) {
  ViewOps& view = *params.view;
  int count = 0;
  try {
    // The last run's work folders go here, on the worker: a large one takes seconds, which the
    // window spends answering the user, with a word in the status bar.
    view.SetStatus("Deleting the temporary files of the last repair....");
    DeleteOwnFolder(JobWorkRoot(params));
    view.SetStatus(std::string());
    params.verified->ForgetAll();
    count = view.RowCount();
    RepairRows(params, count);
  } catch (const std::exception& error) {
    // Whatever failed, the files done so far stay done and the job still ends cleanly; the
    // files after it keep their status, and the log says why.
    view.AppendLog(std::string("Repairing stopped by an error: ") + error.what() + "....\r\n",
                   kRed);
  } catch (...) {
    view.AppendLog("Repairing stopped by an unknown error....\r\n", kRed);
  }
  try {
    FinishRepair(view, *params.run_flag, count);
  } catch (const std::exception&) {
    // The view could not take the closing lines (it is going away): the files are repaired
    // and each was said as it was; the flag below still frees the commands.
  }
  params.run_flag->store(0);  // a job that ended never leaves the commands locked
  return 1;
}

void OnStop(ViewOps& view, RunFlag& run_flag) {
  int answer = view.AppMessageBox(BoxOwner::None, "Are you sure to stop the running process?",
                                  kBoxQuestionYesNo);
  if (answer == kAnswerYes) {
    view.EnableControl(Control::StopButton, false);
    run_flag.store(0);
  }
}

}  // namespace zizo
