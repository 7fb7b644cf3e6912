// The main window: hosts the main view, owns the run flag, shows status texts in pane 0 of its
// status bar and runs the shutdown rules when it is closed.
#pragma once

#include <QLabel>
#include <QMainWindow>

#include "engine/view_ops.h"
#include "ui/main_view.h"

namespace zizo {

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(UiSeams seams, const std::string& work_root = {});

  CTarvosMSOfficeZIzoProjView* View() const { return view_; }
  RunFlag& Flag() { return run_flag_; }
  QString StatusPaneText() const { return status_pane_->text(); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  RunFlag run_flag_{0};
  CTarvosMSOfficeZIzoProjView* view_;
  QLabel* status_pane_;
};

}  // namespace zizo
