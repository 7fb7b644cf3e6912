// The main view: the whole working surface. It owns the file list, the command buttons, the
// destination field, the preview box, the log, the instruction line and the two progress
// rows, lays them out on its painted background, carries out the view operations of the jobs
// (on the UI thread, whichever thread calls), and runs the commands.
#pragma once

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <thread>

#include "jobs/view_ops.h"
#include "ui/edit_prompt.h"
#include "ui/est_progress_ctrl.h"
#include "ui/file_log_blocks.h"
#include "ui/image_button.h"
#include "ui/pending_log.h"
#include "ui/pending_positions.h"
#include "ui/picture_box.h"
#include "ui/tarvos_list_ctrl.h"
#include "ui/ui_seams.h"
#include "ui/ui_thread.h"
#include "zip/entry_table.h"

namespace zizo {

class CTarvosMSOfficeZIzoProjView : public QWidget, public ViewOps {
  Q_OBJECT

 public:
  // `run_flag` belongs to the main frame. `work_root` empty: the shared default.
  CTarvosMSOfficeZIzoProjView(RunFlag& run_flag, UiSeams seams, QWidget* parent = nullptr,
                              const std::string& work_root = {});
  ~CTarvosMSOfficeZIzoProjView() override;

  // ViewOps, carried out on the UI thread.
  void AppendLog(const std::string& text, Colour colour) override;
  void SetLogText(const std::string& text) override;
  void BeginFileLog(const std::string& path) override;
  void SetStatus(const std::string& text) override;
  void AppendOutcome(const std::string& path, const std::vector<LogText>& sentences) override;
  void SetInstruction(InstructionKind kind) override;
  void ShowProgressRows(bool show_file_row, bool show_total_row) override;
  void Relayout() override;
  void ResetEstimate(ProgressBar bar) override;
  void SetRange(ProgressBar bar, uint16_t upper) override;
  void SetPos(ProgressBar bar, int position) override;
  void SetPreview(const std::string& path, int state) override;
  int RowCount() override;
  std::string RowText(int row) override;
  int32_t RowData(int row) override;
  void SetRowData(int row, int32_t value) override;
  void ReplaceRow(int row, const std::string& text, int image) override;
  void AppendRow(const std::string& text, int image, int32_t data) override;
  std::string RowWorkFolder(int row) override;
  void SetRowWorkFolder(int row, const std::string& folder) override;
  void EnableControl(Control control, bool enable) override;
  void ShowControl(Control control, bool show) override;
  bool IsChecked(Control control) override;
  std::string ControlText(Control control) override;
  int32_t Flag(EnableFlag flag) override;
  void SetFlag(EnableFlag flag, int32_t value) override;
  int AppMessageBox(BoxOwner owner, const std::string& text, uint32_t style) override;
  ExistingChoice AskExisting(const std::string& path) override;
  EntryTable& Entries() override { return entries_; }

  // Commands.
  void OnSelectFiles();
  void OnRemoveFiles();
  void OnRepairFiles();
  void OnStop();
  void OnBrowseFolder();
  void OnSaveFiles();
  void OnPreviewItem(int row);
  // Save Log...: the whole log, details folded or not, as text in a file the user names.
  void OnSaveLog();
  // Files dropped on the window: each presentation named, and those of a folder named, becomes
  // a row once; refused while a job runs.
  void AddDroppedFiles(const QStringList& paths);
  // Files named on the command line (at start or by a second start): taken into the list as
  // Select files takes a selection. While a job runs the list is not changed, and a box says
  // so.
  void AddFilesFromCommandLine(const QStringList& paths);
  // The shutdown the Exit button and the frame share: refused while a job runs, confirmed by
  // the user, then the work root is deleted. True when the program may close.
  bool ConfirmClose();

  // How the next repair salvages its files; refused while a job runs.
  void SetSalvageMode(SalvageMode mode);
  SalvageMode Mode() const { return params_.mode; }
  // A strategy the next repairs use whatever the mode: a test's, to act at a point of the job.
  void SetStrategy(std::shared_ptr<SalvageStrategy> strategy) {
    params_.strategy = std::move(strategy);
  }

  // Waits, keeping the window alive, until a running job's worker has ended.
  void WaitForWorker();
  bool WorkerRunning() const { return worker_running_.load(); }
  std::string WorkRoot() const;

  // The controls, for the frame and for tests.
  CTarvosListCtrl* FileList() const { return file_list_; }
  QPlainTextEdit* Log() const { return log_view_; }
  FileLogBlocks* LogBlocks() const { return log_blocks_; }
  QTextEdit* Instruction() const { return instruction_view_; }
  CPictureBox* Preview() const { return preview_box_; }
  CXEditPrompt* Destination() const { return destination_edit_; }
  QCheckBox* ExtractMedia() const { return extract_media_check_; }
  CEstProgressCtrl* Bar(ProgressBar bar) const;
  QLabel* BarLabel(ProgressBar bar) const;
  QPushButton* Button(Control control) const;
  QPushButton* ExitButton() const { return exit_button_; }
  QLabel* PreviewLabel() const { return preview_label_; }
  QLabel* DestinationLabel() const { return destination_label_; }

 signals:
  // Text for pane 0 of the status bar.
  void StatusText(const QString& text);
  // The Exit button: the frame runs its shutdown.
  void ExitRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What Select files does with the names chosen in its dialog.
  void TakeSelection(const QStringList& names);
  // The repaired rows no save has saved since their repair.
  int UnsavedRepairs();
  // A repair or save is under way, or its worker is still finishing.
  bool JobRunning() const { return JobHoldsFlag(run_flag_) || worker_running_.load(); }
  void CreateControls();
  void LayOut(int width, int height);
  void StartWorker(std::function<void()> job);
  // Deletes the folders `deletion` deletes on a helper thread while the window keeps answering,
  // with the wait cursor and a word in the status bar; the preview lets go of its picture first.
  void DeleteAside(const std::function<void()>& deletion);
  void DeleteWorkRootAside();
  QWidget* ControlWidget(Control control) const;
  // Runs `call` on the UI thread after the log lines and positions a worker left there, so
  // that the window sees the job's operations in the order the job made them.
  template <typename Call>
  auto InOrder(Call call) {
    return OnUiThread(this, [&] {
      PaintPending();
      return call();
    });
  }
  void PaintPending();
  // Adds `lines` to the end of the log in as few insertions as their colours allow.
  void WriteLog(const std::vector<LogLine>& lines);
  // Exit confirmed while a stopped job still runs: stops its file and waits, showing why.
  void FinishFileInHand();
  // While a job runs: its latest positions every 50 ms, and the estimates once a second.
  void OnJobTick();

  RunFlag& run_flag_;
  UiSeams seams_;
  JobParams params_;
  EntryTable entries_;
  int32_t select_enabled_ = 0;
  int32_t repair_enabled_ = 0;
  int32_t save_enabled_ = 0;
  int32_t repair_has_run_ = 0;
  int32_t preview_found_ = 0;

  QFont edit_font_;
  QFont label_font_;
  QImage header_, header_band_, footer_band_, footer_mark_;

  QLabel* preview_label_ = nullptr;
  QLabel* destination_label_ = nullptr;
  CImageButton* exit_button_ = nullptr;
  CPictureBox* preview_box_ = nullptr;
  CImageButton* repair_button_ = nullptr;
  QPlainTextEdit* log_view_ = nullptr;
  FileLogBlocks* log_blocks_ = nullptr;
  CImageButton* remove_button_ = nullptr;
  CImageButton* select_button_ = nullptr;
  CImageButton* stop_button_ = nullptr;
  CImageButton* save_button_ = nullptr;
  CXEditPrompt* destination_edit_ = nullptr;
  CImageButton* browse_button_ = nullptr;
  QTextEdit* instruction_view_ = nullptr;
  QCheckBox* extract_media_check_ = nullptr;
  CTarvosListCtrl* file_list_ = nullptr;
  QLabel* file_progress_label_ = nullptr;
  QLabel* total_progress_label_ = nullptr;
  CEstProgressCtrl* file_progress_ = nullptr;
  CEstProgressCtrl* total_progress_ = nullptr;

  std::thread worker_;
  std::atomic<bool> worker_running_{false};
  // A repair ended and no save has run since: its repaired rows are not saved.
  std::atomic<bool> unsaved_repairs_{false};
  bool closing_ = false;
  bool deleting_ = false;  // DeleteAside is under way
  PendingLog pending_log_;
  PendingPositions pending_positions_;
  QTimer* job_timer_ = nullptr;
  QElapsedTimer since_estimates_;
};

// What the instruction line and the status bar say while Exit waits for the file in hand.
inline constexpr char kClosingText[] =
    "Finishing the file in hand; the program closes as soon as it is done....";

// A font whose cell (ascent + descent) is `cell_height` pixels, as a positive font height asks.
QFont FontWithCellHeight(const QString& family, int cell_height, bool bold);

// The bold phrases of an instruction text: [start, length) pairs, whole words only.
std::vector<std::pair<int, int>> BoldPhrases(InstructionKind kind, const QString& text);

}  // namespace zizo
