// The commands of the main view: select, remove, repair, stop, browse, save, preview, drop and
// close.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include "jobs/preview.h"
#include "jobs/repair_job.h"
#include "jobs/save_job.h"
#include "jobs/view_states.h"
#include "platform/atomic_file.h"
#include "platform/os_error.h"
#include "platform/private_folder.h"
#include "platform/tree_delete.h"
#include "ui/aside_work.h"
#include "ui/dropped_files.h"
#include "ui/main_view.h"
#include "workspace/workspace.h"

namespace zizo {

namespace {

bool IsNewFile(CTarvosListCtrl* list, const QString& path) {
  bool is_new = true;
  for (int row = 0; row < list->RowCount(); ++row) {
    if (list->Row(row)->text(0).compare(path, Qt::CaseInsensitive) == 0) {
      is_new = false;
    }
  }
  return is_new;
}

}  // namespace

void CTarvosMSOfficeZIzoProjView::StartWorker(std::function<void()> job) {
  WaitForWorker();
  worker_running_.store(true);
  since_estimates_.start();
  job_timer_->start();
  worker_ = std::thread([this, job = std::move(job)] {
    job();
    worker_running_.store(false);
    // Shows the last lines at once, and wakes a WaitForWorker that sleeps until the next event.
    QMetaObject::invokeMethod(
        this, [this] { PaintPending(); }, Qt::QueuedConnection);
  });
}

void CTarvosMSOfficeZIzoProjView::OnJobTick() {
  // Read before painting: what a worker left before it ended is painted by this tick.
  const bool running = worker_running_.load();
  PaintPending();
  if (!running) {
    job_timer_->stop();
    return;
  }
  // The estimated completion moves with the clock, not only when a bar moves.
  if (since_estimates_.elapsed() >= 1000) {
    since_estimates_.restart();
    file_progress_->update();
    total_progress_->update();
  }
}

void CTarvosMSOfficeZIzoProjView::WaitForWorker() {
  // The worker's view operations need this thread's event loop until it has ended; between
  // events the thread sleeps instead of spinning on a core the worker could use.
  while (worker_running_.load()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  if (worker_.joinable()) {
    worker_.join();
  }
  PaintPending();
}

void CTarvosMSOfficeZIzoProjView::OnSelectFiles() {
  const QStringList names = seams_.open_files ? seams_.open_files(this) : QStringList();
  if (names.isEmpty()) {
    return;  // cancelled: nothing changes
  }
  TakeSelection(names);
}

void CTarvosMSOfficeZIzoProjView::TakeSelection(const QStringList& names) {
  // The wait cursor shows while the selection is taken into the list (not over the dialog).
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct RestoreCursor {
    ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
  } restore;
  if (repair_has_run_) {
    // A new selection takes the place of the repaired list: asked first while its repairs are
    // not saved. No keeps them, and the files chosen join the list.
    const int unsaved = UnsavedRepairs();
    const bool replace =
        unsaved == 0 ||
        AppMessageBox(BoxOwner::None,
                      std::to_string(unsaved) +
                          (unsaved == 1 ? " repaired file has" : " repaired files have") +
                          " not been saved. Start a new list and discard the repairs? (No "
                          "keeps them, and adds the files chosen to the list.)",
                      kBoxQuestionYesNo) == kAnswerYes;
    if (!replace) {
      for (const QString& name : names) {
        if (IsNewFile(file_list_, name))
          file_list_->AppendRow(name, kImageAdded, kRowNotRepaired);
      }
      repair_enabled_ = 1;
      repair_button_->setEnabled(true);
      remove_button_->setEnabled(true);
      return;
    }
    DeleteWorkRootAside();
    file_list_->clear();
    repair_has_run_ = 0;
    unsaved_repairs_.store(false);
  } else {
    DeleteWorkRootAside();
  }
  SetLogText("Select .zizo file(s) to Repair....");
  SetPreview(std::string(), kPreviewFilesSelected);
  for (const QString& name : names) {
    if (IsNewFile(file_list_, name)) {
      file_list_->AppendRow(name, kImageAdded, kRowNotRepaired);
    } else {
      AppMessageBox(BoxOwner::None,
                    QString(name + QStringLiteral("already exist in the list.")).toStdString(),
                    kBoxInformationOk);
    }
  }
  repair_enabled_ = 1;
  repair_button_->setEnabled(true);
  remove_button_->setEnabled(true);
}

void CTarvosMSOfficeZIzoProjView::DeleteAside(const std::function<void()>& deletion) {
  SetPreview(std::string(), kPreviewPicture);
  const QString word = QStringLiteral("Deleting temporary files....");
  emit StatusText(word);
  deleting_ = true;
  const std::optional<std::string> failure = RunAside(window(), [&] {
    if (seams_.before_deleting) {
      seams_.before_deleting();
    }
    deletion();
  });
  deleting_ = false;
  // Files left behind are removed with the work root at the next repair or at exit; the status
  // bar says why they are still there.
  emit StatusText(failure ? QStringLiteral("Temporary files could not all be deleted: ") +
                                QString::fromStdString(*failure)
                          : QString());
}

void CTarvosMSOfficeZIzoProjView::DeleteWorkRootAside() {
  const std::string root = WorkRoot();
  if (IsOwnFolder(root)) {
    DeleteAside([&root] { DeleteOwnFolder(root); });
  }
}

void CTarvosMSOfficeZIzoProjView::OnRemoveFiles() {
  if (file_list_->FirstSelectedRow() < 0) {
    AppMessageBox(BoxOwner::None, "No file(s) selected to remove.", kBoxInformationOk);
    return;
  }
  // The folders the rows were repaired into, never another row's.
  std::vector<std::string> folders;
  for (int row = file_list_->FirstSelectedRow(); row >= 0; row = file_list_->FirstSelectedRow()) {
    if (const std::string folder = RowWorkFolder(row); !folder.empty()) {
      folders.push_back(folder);
    }
    delete file_list_->takeTopLevelItem(row);
  }
  if (file_list_->RowCount() > 0) {
    if (!folders.empty()) {
      DeleteAside([&folders] {
        for (const std::string& folder : folders) {
          DeleteFolderContents(folder);
          RemoveEmptyFolder(folder);
        }
      });
    }
    SetPreview(std::string(), kPreviewPickRow);
    return;
  }
  DeleteWorkRootAside();  // every row's folder is in it
  destination_edit_->SetText(QString());
  EnableSaveControls(*this, false);
  repair_enabled_ = 0;
  repair_button_->setEnabled(false);
  remove_button_->setEnabled(false);
  SetPreview(std::string(), kPreviewNoFiles);
  SetLogText("Click Select files to select .zizo file(s) to repair....");
  SetInstruction(InstructionKind::Idle);
  // The Remove button is withdrawn with the last row: the focus goes to Select files, the one
  // command left, never on to Exit, where a second Enter would close the program.
  select_button_->setFocus(Qt::OtherFocusReason);
}

void CTarvosMSOfficeZIzoProjView::OnSaveLog() {
  const QString path = seams_.pick_log_file ? seams_.pick_log_file(this) : QString();
  if (path.isEmpty()) {
    return;
  }
  PaintPending();
  const std::string text = log_view_->document()->toPlainText().toStdString() + "\n";
  const std::error_code error(WriteWholeFile(path.toStdString(), text), std::generic_category());
  if (error) {
    AppMessageBox(BoxOwner::MainView,
                  "The log could not be saved in " + path.toStdString() + ": " + OsErrorText(error),
                  kBoxInformationOk);
    return;
  }
  emit StatusText(QStringLiteral("The log is saved in ") + path);
}

void CTarvosMSOfficeZIzoProjView::OnRepairFiles() {
  repair_has_run_ = 1;
  zizo::OnRepairFiles(params_, [this] {
    StartWorker([this] {
      RepairWorker(params_);
      unsaved_repairs_.store(true);  // counted by the rows repaired when asked
    });
  });
}

void CTarvosMSOfficeZIzoProjView::SetSalvageMode(SalvageMode mode) {
  if (!JobRunning()) {
    params_.mode = mode;
  }
}

void CTarvosMSOfficeZIzoProjView::OnStop() {
  zizo::OnStop(*this, run_flag_);
}

void CTarvosMSOfficeZIzoProjView::OnBrowseFolder() {
  const QString choice = seams_.pick_folder ? seams_.pick_folder(this).trimmed() : QString();
  if (!choice.isEmpty() && QFileInfo(choice).isDir()) {
    destination_edit_->SetText(choice);
  }
}

void CTarvosMSOfficeZIzoProjView::OnSaveFiles() {
  zizo::OnSaveFiles(params_, [this] {
    StartWorker([this] {
      if (SaveWorker(params_) == 1) {
        unsaved_repairs_.store(false);  // the user saved them, whatever came of each
      }
    });
  });
}

int CTarvosMSOfficeZIzoProjView::UnsavedRepairs() {
  if (!unsaved_repairs_.load()) {
    return 0;
  }
  int repaired = 0;
  for (int row = 0; row < file_list_->RowCount(); ++row) {
    repaired += RowData(row) == kRowRepaired ? 1 : 0;
  }
  return repaired;
}

void CTarvosMSOfficeZIzoProjView::OnPreviewItem(int row) {
  zizo::OnPreviewItem(*this, row, WorkRoot(), preview_found_);
}

void CTarvosMSOfficeZIzoProjView::AddFilesFromCommandLine(const QStringList& paths) {
  if (paths.isEmpty()) {
    return;
  }
  if (deleting_) {
    // Handed over while old work folders are deleted: taken once that is done.
    QTimer::singleShot(100, this, [this, paths] { AddFilesFromCommandLine(paths); });
    return;
  }
  if (JobRunning()) {
    AppMessageBox(BoxOwner::None,
                  QString(QStringLiteral("Files are being repaired or saved, so ") +
                          paths.join(QStringLiteral(", ")) +
                          QStringLiteral(" cannot be added to the list now. Please add them "
                                         "when the job is done."))
                      .toStdString(),
                  kBoxInformationOk);
    return;
  }
  TakeSelection(paths);
}

void CTarvosMSOfficeZIzoProjView::AddDroppedFiles(const QStringList& paths) {
  if (JobRunning()) {
    AppMessageBox(BoxOwner::None,
                  "Files are being repaired or saved, so the files dropped cannot be added to "
                  "the list now. Please add them when the job is done.",
                  kBoxInformationOk);
    return;
  }
  bool added = false;
  for (const QString& name : RepairableFilesIn(paths)) {
    // A file the list holds already is not added twice.
    if (IsNewFile(file_list_, name)) {
      file_list_->AppendRow(name, kImageAdded, kRowNotRepaired);
      added = true;
    }
  }
  // Rows added by a drop can be repaired at once, as after a confirmed selection.
  if (added) {
    repair_enabled_ = 1;
    repair_button_->setEnabled(true);
    remove_button_->setEnabled(true);
  }
}

bool CTarvosMSOfficeZIzoProjView::ConfirmClose() {
  if (closing_) {
    return false;  // the first Exit is finishing the file in hand and closes when it is done
  }
  if (JobHoldsFlag(run_flag_)) {
    AppMessageBox(BoxOwner::None, "Please stop the running process before closing the application.",
                  kBoxInformationOk);
    return false;
  }
  // Repairs that were not saved are said before they go with the work folders.
  const int unsaved = UnsavedRepairs();
  const std::string question =
      unsaved == 0 ? std::string("Do you really want to exit?")
                   : std::to_string(unsaved) +
                         (unsaved == 1 ? " repaired file has" : " repaired files have") +
                         " not been saved, and will be lost. Do you really want to exit?";
  if (AppMessageBox(BoxOwner::None, question, kBoxQuestionYesNo) != kAnswerYes) {
    return false;
  }
  if (worker_running_.load()) {
    FinishFileInHand();
  }
  DeleteWorkRootAside();
  return true;
}

void CTarvosMSOfficeZIzoProjView::FinishFileInHand() {
  // A stopped job still finishing its file stops at its next part, and the user sees why the
  // window has not closed yet.
  closing_ = true;
  run_flag_.store(kRunFlagExit);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QString waiting = QString::fromUtf8(kClosingText);
  instruction_view_->setPlainText(waiting);
  emit StatusText(waiting);
  WaitForWorker();
  QApplication::restoreOverrideCursor();
  closing_ = false;
}

}  // namespace zizo
