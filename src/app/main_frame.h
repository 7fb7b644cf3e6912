// The main window: menu bar, 48 x 48 toolbar, accelerators, status bar with its indicators, the
// maker's logo at the top right, the command routing with its enabling by the view's flags, help
// and web links, the About box, and the shutdown rules. It owns the run flag.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <functional>
#include <map>

#include "jobs/view_ops.h"
#include "ui/main_view.h"

namespace zizo {

// The frame's own dialogs and links, answered by tests.
struct FrameSeams {
  std::function<bool(const QUrl& url)> open_url;
  std::function<void(QWidget* parent)> show_about;
  // Folder of the help file and its HTML pages; empty: the program's data folders.
  QString help_folder;
  // Whether the desktop has a program for a file's type.
  std::function<bool(const QString& path)> can_open;
};
FrameSeams DesktopFrameSeams();

// Command identifiers of the menu, the toolbar and the accelerators.
enum CommandId : int {
  kCmdSelect = 32773,
  kCmdRemove = 32774,
  kCmdRepair = 32775,
  kCmdAbout = 32785,
  kCmdHelp = 32788,
  kCmdBrowse = 32802,
  kCmdSave = 32804,
  kCmdWebPage = 32806,
  kCmdDeepSalvage = 32807,
  kCmdSaveLog = 32808,
  kCmdExit = 57665,
};

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(UiSeams seams, const std::string& work_root = {},
                      FrameSeams frame_seams = DesktopFrameSeams());
  ~CMainFrame() override;

  CTarvosMSOfficeZIzoProjView* View() const { return view_; }
  RunFlag& Flag() { return run_flag_; }
  QString StatusPaneText() const { return status_pane_->text(); }
  int StatusPaneHeight() const { return status_pane_->sizeHint().height(); }
  QAction* Action(int command) const { return actions_.at(command); }
  QToolBar* ToolBar() const { return toolbar_; }
  QLabel* Logo() const { return logo_; }

  // Enables every command by the view's flags, as the update handlers do at idle time.
  void UpdateCommandUI();
  // Runs a command as the menu, the toolbar or an accelerator would.
  void RunCommand(int command);
  // Ctrl+N / Ctrl+O (select) and Ctrl+S (save), each only while its flag is set.
  void OnAccelerator(const QKeySequence& keys);

  // The Deep salvage command: checked, repairs run deep salvage; unchecked, the plain scan.
  // The choice is kept in the settings.
  void OnDeepSalvage(bool checked);
  void OnHelp();
  void OnVisitWebPage();
  void OnLogoClicked();
  // The files named when the program starts: taken into the list, or, when there are none, the
  // select dialog opens.
  void OpenFilesAtStart(const QStringList& files);
  // Files a later start of the program handed over: the window comes to the front and takes
  // them as the start would.
  void TakeHandedFiles(const QStringList& files);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateMenusAndToolbar();
  void CreateStatusBar();
  void CreateLogo();
  QAction* MakeAction(int command, const QString& text, const QString& prompt,
                      const char* toolbar_image = nullptr);

  RunFlag run_flag_{0};
  FrameSeams frame_seams_;
  CTarvosMSOfficeZIzoProjView* view_;
  QLabel* status_pane_ = nullptr;
  QLabel* logo_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  std::map<int, QAction*> actions_;
  QTimer idle_;
};

}  // namespace zizo
