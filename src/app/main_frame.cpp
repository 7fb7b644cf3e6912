// The main window.
#include "app/main_frame.h"

#include <QCloseEvent>
#include <QStatusBar>

namespace zizo {

CMainFrame::CMainFrame(UiSeams seams, const std::string& work_root) {
  setWindowTitle(QStringLiteral("Brenlow pptm Repair - v1.0"));
  view_ = new CTarvosMSOfficeZIzoProjView(run_flag_, std::move(seams), this, work_root);
  setCentralWidget(view_);
  status_pane_ = new QLabel(QStringLiteral("Brenlow pptm Repair"));
  status_pane_->setMinimumWidth(500);
  statusBar()->addWidget(status_pane_);
  setMinimumSize(800, 600);  // keeps the view wider than its header artwork needs
  connect(view_, &CTarvosMSOfficeZIzoProjView::StatusText, status_pane_, &QLabel::setText);
  connect(view_, &CTarvosMSOfficeZIzoProjView::ExitRequested, this, &QWidget::close);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (view_->ConfirmClose()) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace zizo
