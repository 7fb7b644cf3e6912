// The repair job.
#include "jobs/repair_job.h"

#include "engine/entry_table.h"
#include "engine/workspace.h"
#include "jobs/file_scan.h"
#include "jobs/log_text.h"
#include "jobs/salvage_strategy.h"
#include "jobs/view_states.h"
#include "platform/os_error.h"
#include "platform/private_folder.h"

namespace zizo {

namespace {

// Scans `path`, fills its work folder and marks its row. False when the file could not be
// opened or its processing failed part-way; the row then keeps its status.
bool RepairOneFile(const JobParams& params, SalvageStrategy& strategy, const std::string& root,
                   int row, const std::string& path) {
  ViewOps& view = *params.view;
  try {
    const std::string folder = WorkFolderPath(root, path, row);
    if (!SalvageScan(view, path, *params.run_flag, strategy, folder)) {
      return false;
    }
    if (params.on_scanned && !strategy.ListsAfterExtraction()) {
      params.on_scanned(path, view.Entries());
    }
    strategy.Extract(view, folder, path);
    if (params.on_scanned && strategy.ListsAfterExtraction()) {
      params.on_scanned(path, view.Entries());
    }
    view.ReplaceRow(row, path, kImageRepaired);
    view.SetRowWorkFolder(row, folder);
  } catch (...) {
    return false;
  }
  view.AppendLog(path + " preview of file is available....\r\n", kBlack);
  view.AppendLog(path + "  Repaired....\r\n", kGreen);
  view.AppendLog(kFileSeparator, kBlack);
  view.SetRowData(row, kRowRepaired);
  return true;
}

// Every row from `first` on after the user stopped the job.
void MarkRowsStopped(ViewOps& view, int first, int count) {
  for (int row = first; row < count; ++row) {
    std::string path = view.RowText(row);
    view.ReplaceRow(row, path, kImageNotRepaired);
    view.AppendLog(path + " file is not extracting as process has been stop by the user.... \r\n",
                   kBlack);
    view.AppendLog(path + " not Repaired....\r\n", kRed);
    view.AppendLog(kFileSeparator, kBlack);
    view.SetRowData(row, kRowNotRepaired);
  }
}

}  // namespace

void OnRepairFiles(JobParams& params, const std::function<void()>& start_worker) {
  ViewOps& view = *params.view;
  DeleteWorkRoot(view, JobWorkRoot(params));
  EnterRepairingState(view);
  params.run_flag->store(1);
  view.SetLogText(std::string());
  view.SetPos(ProgressBar::File, 0);
  view.SetPos(ProgressBar::Total, 0);
  view.SetPreview(std::string(), kPreviewRepairing);
  start_worker();
}

namespace {

// Steps through every row of the file list: scan, extract and mark it, or mark it stopped.
void RepairRows(const JobParams& params, int count) {
  ViewOps& view = *params.view;
  const std::unique_ptr<SalvageStrategy> strategy = MakeStrategy(params.mode);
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
    if (params.run_flag->load() == 0) {
      MarkRowsStopped(view, row, count);
      break;
    }
    if (root_error || !RepairOneFile(params, *strategy, root, row, path)) {
      view.AppendLog(path + " extraction of file failed....\r\n", kBlack);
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
    count = view.RowCount();
    RepairRows(params, count);
  } catch (...) {
    // Whatever failed, the files done so far stay done and the job still ends cleanly.
  }
  try {
    FinishRepair(view, *params.run_flag, count);
  } catch (...) {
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
