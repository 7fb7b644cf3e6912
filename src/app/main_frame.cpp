// The main window.
#include "app/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStatusTipEvent>

#include "app/about_dlg.h"
#include "app/app_settings.h"
#include "app/help_files.h"

namespace zizo {

namespace {

// The keys the frame takes before any control: the edit keys and the pane keys do nothing.
const QKeySequence kDeadKeys[] = {
    QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace),
    QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete),
    QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert),
    QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert),
    QKeySequence(Qt::Key_F6),           QKeySequence(Qt::SHIFT | Qt::Key_F6),
};
// Both Ctrl+N and Ctrl+O run the select command; eventFilter claims either one, and OnAccelerator
// compares each in turn.
const QKeySequence kSelectKeys[] = {QKeySequence(Qt::CTRL | Qt::Key_N),
                                    QKeySequence(Qt::CTRL | Qt::Key_O)};
const QKeySequence kSaveKey(Qt::CTRL | Qt::Key_S);

// A text field, or the viewport of one: the edit keys are its own.
bool TakesEditKeys(QWidget* widget) {
  // Walks up from the widget that got the key to its window, so a child inside a QPlainTextEdit,
  // such as its viewport, counts as the text field. The walk stops at the window, so a text field
  // in a parent window never counts for a dialog.
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QPlainTextEdit*>(w) != nullptr)
      return true;
    if (w->isWindow())
      break;
  }
  return false;
}

// The key combination carries the key and its modifiers together, so Ctrl+S matches kSaveKey but
// Ctrl+Shift+S does not.
QKeySequence SequenceOf(const QKeyEvent* key) {
  return QKeySequence(key->keyCombination());
}

}  // namespace

// The About box runs modally through exec, so RunCommand returns only once it is closed.
// help_folder stays empty, so OnHelp searches the program's data folders.
FrameSeams DesktopFrameSeams() {
  FrameSeams seams;
  seams.open_url = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  seams.can_open = DesktopCanOpen;
  seams.show_about = [](QWidget* parent) {
    CAboutDlg about(parent);
    about.exec();
  };
  return seams;
}

CMainFrame::CMainFrame(UiSeams seams, const std::string& work_root, FrameSeams frame_seams)
    : frame_seams_(std::move(frame_seams)) {
  setWindowTitle(QStringLiteral("Brenlow pptm Repair - v1.0"));
  // The view keeps a reference to run_flag_, which the frame owns and which is declared before
  // view_, so it exists by now. The view must exist before CreateMenusAndToolbar, which sets its
  // salvage mode.
  view_ = new CTarvosMSOfficeZIzoProjView(run_flag_, std::move(seams), this, work_root);
  setCentralWidget(view_);
  CreateMenusAndToolbar();
  CreateStatusBar();
  CreateLogo();
  setMinimumSize(650, 450);
  // The status bar must be built before this connect, or status_pane_ would still be null.
  connect(view_, &CTarvosMSOfficeZIzoProjView::StatusText, status_pane_, &QLabel::setText);
  connect(view_, &CTarvosMSOfficeZIzoProjView::ExitRequested, this, &QWidget::close);
  // An application-wide filter sees every key before the focused control does, which is what lets
  // eventFilter take the accelerators; the destructor removes it.
  qApp->installEventFilter(this);
  // The commands follow the view's flags at idle time, as the update handlers do.
  connect(&idle_, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
  // The timer refreshes the enabling every 100 ms; the direct call sets the right states before
  // the first tick.
  idle_.start(100);
  UpdateCommandUI();
}

CMainFrame::~CMainFrame() {
  qApp->removeEventFilter(this);
}

QAction* CMainFrame::MakeAction(int command, const QString& text, const QString& prompt,
                                const char* toolbar_image) {
  auto* action = new QAction(text, this);
  // The prompt's first line becomes the status tip and its second the tooltip; a prompt without a
  // newline, such as "Visit Software WebPage", serves as both.
  const QStringList parts = prompt.split(QLatin1Char('\n'));
  action->setStatusTip(parts.value(0));
  action->setToolTip(parts.value(1, parts.value(0)));
  if (toolbar_image != nullptr) {
    action->setIcon(QIcon(QStringLiteral(":/artwork/") + QLatin1String(toolbar_image)));
  }
  connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
  // Later code looks commands up with at(), which throws for a command never made here, so every
  // command used by UpdateCommandUI, RunCommand or the toolbar must be created in this function.
  actions_[command] = action;
  return action;
}

void CMainFrame::CreateMenusAndToolbar() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(MakeAction(kCmdSelect, QStringLiteral("&Select File(s)\tCtrl+N"),
                             QStringLiteral("Select corrupt pptm file(s)\nSelect file(s)"),
                             "toolbar_32773_select.png"));
  file->addSeparator();
  file->addAction(MakeAction(kCmdRemove, QStringLiteral("&Remove File(s)"),
                             QStringLiteral("Remove pptm file(s) from the list\nRemove file(s)"),
                             "toolbar_32774_remove.png"));
  file->addAction(MakeAction(kCmdRepair, QStringLiteral("&Repair File(s)"),
                             QStringLiteral("Repair corrupt pptm file(s)\nRepair file(s)"),
                             "toolbar_32775_repair.png"));
  QAction* deep = MakeAction(kCmdDeepSalvage, QStringLiteral("&Deep salvage"),
                             QStringLiteral("Check every part, recover streamed and damaged parts "
                                            "and complete each package so that it opens; "
                                            "unchecked: the plain scan\nDeep salvage"));
  deep->setCheckable(true);
  // setChecked runs before toggled is connected, so restoring the saved choice at start does not
  // write the settings again.
  deep->setChecked(ReadDeepSalvage());
  view_->SetSalvageMode(deep->isChecked() ? SalvageMode::Deep : SalvageMode::Plain);
  // The triggered connection from MakeAction is removed, so a click does not also go through
  // RunCommand, which would toggle the action a second time; toggled drives OnDeepSalvage instead.
  disconnect(deep, &QAction::triggered, this, nullptr);
  connect(deep, &QAction::toggled, this, &CMainFrame::OnDeepSalvage);
  file->addAction(deep);
  file->addSeparator();
  file->addAction(
      MakeAction(kCmdBrowse, QStringLiteral("&Browse folder"),
                 QStringLiteral("Browse path to save repaired pptm file(s)\nBrowse folder"),
                 "toolbar_32802_browse.png"));
  file->addAction(MakeAction(kCmdSave, QStringLiteral("S&ave file(s)\tCtrl+S"),
                             QStringLiteral("Save repaired pptm file(s)\nSave file(s)"),
                             "toolbar_32804_save.png"));
  file->addAction(MakeAction(kCmdSaveLog, QStringLiteral("Save &Log..."),
                             QStringLiteral("Save the log of this window as text\nSave Log")));
  file->addSeparator();
  file->addAction(
      MakeAction(kCmdExit, QStringLiteral("E&xit"),
                 QStringLiteral("Quit the application; prompts to save documents\nExit")));
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(MakeAction(kCmdAbout, QStringLiteral("&About Brenlow pptm Repair"),
                             QStringLiteral("About Brenlow pptm Repair\nAbout"),
                             "toolbar_32785_about.png"));
  help->addSeparator();
  help->addAction(MakeAction(kCmdHelp, QStringLiteral("Software Help"),
                             QStringLiteral("Help for Brenlow pptm Repair\nHelp"),
                             "toolbar_32788_help.png"));
  help->addAction(MakeAction(kCmdWebPage, QStringLiteral("Visit Software WebPage"),
                             QStringLiteral("Visit Software WebPage")));
  // Refreshing just before the File menu opens keeps its items from showing states up to 100 ms
  // old.
  connect(file, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);

  toolbar_ = addToolBar(QStringLiteral("Standard"));
  // saveState in closeEvent records toolbars by object name.
  toolbar_->setObjectName(
      QStringLiteral("StandardToolBar"));  // its place is kept with the window state
  toolbar_->setMovable(false);
  toolbar_->setIconSize(QSize(48, 48));
  // Deep salvage, Save Log, Exit and the web page are in the menus only.
  for (int command :
       {kCmdSelect, kCmdRemove, kCmdRepair, kCmdBrowse, kCmdSave, kCmdHelp, kCmdAbout}) {
    toolbar_->addAction(actions_.at(command));
  }
}

void CMainFrame::CreateStatusBar() {
  status_pane_ = new QLabel(QStringLiteral("Brenlow pptm Repair"));
  status_pane_->setFixedWidth(500);
  statusBar()->addWidget(status_pane_);
  for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
    auto* pane = new QLabel(QLatin1String(indicator));
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setAlignment(Qt::AlignCenter);
    pane->setMinimumWidth(40);
    pane->setEnabled(false);  // lock states are not known here: shown as off
    statusBar()->addPermanentWidget(pane);
  }
}

void CMainFrame::CreateLogo() {
  logo_ = new QLabel(this);
  logo_->setPixmap(QPixmap(QStringLiteral(":/artwork/bitmap_330_logo.png")));
  logo_->setAlignment(Qt::AlignCenter);
  logo_->setCursor(Qt::PointingHandCursor);
  logo_->setAccessibleName(QStringLiteral("Brenlow pptm Repair"));
  logo_->setMouseTracking(true);
  // With mouse tracking on, the filter gets MouseMove events without a button held, which the
  // hover prompt needs.
  logo_->installEventFilter(this);
  // The logo is a plain child laid over the menu bar and toolbar, so it must be raised above them,
  // here and after each resize.
  logo_->raise();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (logo_ != nullptr) {
    // The logo is pinned to the top right: for a window 1000 px wide it sits at x = 750, y = 28,
    // with a size of 245 by 50.
    logo_->setGeometry(width() - 250, 28, 245, 50);
    logo_->raise();
  }
}

void CMainFrame::UpdateCommandUI() {
  // The view's flags are ints; any nonzero value enables the command.
  auto flag = [this](EnableFlag f) { return view_->Flag(f) != 0; };
  actions_.at(kCmdSelect)->setEnabled(flag(EnableFlag::Select));
  // Remove follows the Repair flag, not a flag of its own.
  actions_.at(kCmdRemove)->setEnabled(flag(EnableFlag::Repair));
  actions_.at(kCmdRepair)->setEnabled(flag(EnableFlag::Repair));
  actions_.at(kCmdBrowse)->setEnabled(flag(EnableFlag::Save));
  actions_.at(kCmdSave)->setEnabled(flag(EnableFlag::Save));
  // This is the same test OnDeepSalvage uses to refuse a change.
  actions_.at(kCmdDeepSalvage)->setEnabled(!JobHoldsFlag(run_flag_) && !view_->WorkerRunning());
}

void CMainFrame::OnDeepSalvage(bool checked) {
  // toggled has already flipped the check state. The blocker stops the reverting setChecked from
  // emitting toggled again and re-entering this method.
  if (JobHoldsFlag(run_flag_) || view_->WorkerRunning()) {
    // A job is running: the command keeps its state until the job has ended.
    QSignalBlocker keep(actions_.at(kCmdDeepSalvage));
    actions_.at(kCmdDeepSalvage)->setChecked(!checked);
    return;
  }
  view_->SetSalvageMode(checked ? SalvageMode::Deep : SalvageMode::Plain);
  WriteDeepSalvage(checked);
}

void CMainFrame::RunCommand(int command) {
  switch (command) {
    case kCmdSelect:
      // Select and Save check their flags again because RunCommand can be reached without the
      // action, as from OpenFilesAtStart, or between timer ticks while the action's state is
      // stale.
      if (view_->Flag(EnableFlag::Select))
        view_->OnSelectFiles();
      break;
    case kCmdRemove:
      view_->OnRemoveFiles();
      break;
    case kCmdRepair:
      view_->OnRepairFiles();
      break;
    case kCmdBrowse:
      view_->OnBrowseFolder();
      break;
    case kCmdSave:
      if (view_->Flag(EnableFlag::Save))
        view_->OnSaveFiles();
      break;
    case kCmdHelp:
      OnHelp();
      break;
    case kCmdAbout:
      if (frame_seams_.show_about)
        frame_seams_.show_about(this);
      break;
    case kCmdWebPage:
      OnVisitWebPage();
      break;
    case kCmdSaveLog:
      view_->OnSaveLog();
      break;
    case kCmdDeepSalvage:
      // toggle emits toggled, which reaches OnDeepSalvage; a call while the action is disabled
      // leaves the choice as it is.
      if (actions_.at(kCmdDeepSalvage)->isEnabled())
        actions_.at(kCmdDeepSalvage)->toggle();
      break;
    case kCmdExit:
      close();
      break;
  }
  // Every command ends with a refresh, so the new flags show at once.
  UpdateCommandUI();
}

void CMainFrame::OnAccelerator(const QKeySequence& keys) {
  for (const QKeySequence& select : kSelectKeys) {
    if (keys == select && view_->Flag(EnableFlag::Select))
      view_->OnSelectFiles();
  }
  if (keys == kSaveKey && view_->Flag(EnableFlag::Save))
    view_->OnSaveFiles();
  UpdateCommandUI();
}

void CMainFrame::OnHelp() {
  const QStringList folders =
      frame_seams_.help_folder.isEmpty() ? DataFolders() : QStringList{frame_seams_.help_folder};
  const HelpFiles help = FindHelp(folders);
  if (help.compiled.isEmpty() && help.html_index.isEmpty()) {
    view_->AppMessageBox(
        BoxOwner::None, "Brenlow pptm Repair help file not found, please re-install the software. ",
        kBoxInformationOk);
    return;
  }
  // Few Linux desktops have a program for the compiled help; the same pages as HTML open in
  // the browser instead.
  const bool compiled =
      !help.compiled.isEmpty() && (help.html_index.isEmpty() ||
                                   (frame_seams_.can_open && frame_seams_.can_open(help.compiled)));
  const QString page = compiled ? help.compiled : help.html_index;
  // A failed open names the page it tried, so the user can open it by hand.
  if (!frame_seams_.open_url(QUrl::fromLocalFile(page))) {
    const QString text =
        QStringLiteral("The help could not be opened: no program of this desktop shows ") + page;
    view_->AppMessageBox(BoxOwner::None, text.toStdString(), kBoxInformationOk);
  }
}

void CMainFrame::OpenFilesAtStart(const QStringList& files) {
  if (files.isEmpty()) {
    // With no files, the select command runs, and it still depends on the Select flag.
    RunCommand(kCmdSelect);
    return;
  }
  view_->AddFilesFromCommandLine(files);
  UpdateCommandUI();
}

void CMainFrame::TakeHandedFiles(const QStringList& files) {
  // A minimized window is brought back maximized before it is raised and activated; otherwise
  // raise would leave it minimized.
  if (isMinimized()) {
    showMaximized();
  }
  raise();
  activateWindow();
  view_->AddFilesFromCommandLine(files);
  UpdateCommandUI();
}

void CMainFrame::OnVisitWebPage() {
  frame_seams_.open_url(QUrl(QString::fromLatin1(kProductPage)));
}

void CMainFrame::OnLogoClicked() {
  frame_seams_.open_url(QUrl::fromUserInput(QString::fromLatin1(kHomePage)));
}

bool CMainFrame::event(QEvent* event) {
  // Menu and toolbar prompts go to pane 0 of the status bar.
  if (event->type() == QEvent::StatusTip) {
    // Empty tips, sent when the pointer leaves an action, are consumed without clearing the pane,
    // so the last prompt stays. Returning true keeps QMainWindow from showing the tip in the
    // status bar again.
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    if (!tip.isEmpty())
      status_pane_->setText(tip);
    return true;
  }
  return QMainWindow::event(event);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == logo_) {
    if (event->type() == QEvent::MouseMove) {
      // Hovering the logo shows its accessible name in pane 0, cut to 259 characters.
      status_pane_->setText(logo_->accessibleName().left(259));
    } else if (event->type() == QEvent::MouseButtonRelease) {
      OnLogoClicked();
      // The release is consumed, so the label does nothing more with the click.
      return true;
    }
  }
  // Accelerators are translated before any control of this window sees the keys.
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only widgets of this window are filtered; dialogs such as the file dialog and message boxes
    // keep all their keys.
    if (widget != nullptr && widget->window() == this) {
      const QKeySequence keys = SequenceOf(static_cast<QKeyEvent*>(event));
      bool mine = keys == kSaveKey;
      for (const QKeySequence& k : kSelectKeys)
        mine = mine || keys == k;
      // The edit keys are the clipboard's in a text field (the destination takes a pasted
      // folder, the log gives its lines); elsewhere they do nothing.
      if (!TakesEditKeys(widget)) {
        for (const QKeySequence& k : kDeadKeys)
          mine = mine || keys == k;
      }
      if (mine) {
        if (event->type() == QEvent::KeyPress)
          OnAccelerator(keys);
        event->accept();
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // A minimized window is restored first, so the geometry and state saved below are those of a
  // shown window.
  if (isMinimized()) {
    showMaximized();
  }
  // If the view refuses, the close is cancelled and nothing is saved.
  if (!view_->ConfirmClose()) {
    event->ignore();
    return;
  }
  // Geometry and toolbar state are written only when the close is accepted.
  QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Brenlow pptm Repair"),
                  QStringLiteral("Brenlow pptm Repair"));
  store.setValue(QStringLiteral("Workspace/WindowGeometry"), saveGeometry());
  store.setValue(QStringLiteral("Workspace/WindowState"), saveState());
  event->accept();
}

}  // namespace zizo
