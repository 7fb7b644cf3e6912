// brenlow-pptm-repair: the desktop repair tool.
#include <QApplication>
#include <QTimer>

#include "app/main_frame.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brenlow pptm Repair"));
  QApplication::setOrganizationName(QStringLiteral("Brenlow pptm Repair"));
  zizo::CMainFrame frame(zizo::DesktopSeams());
  frame.showMaximized();
  QTimer::singleShot(0, frame.View(), &zizo::CTarvosMSOfficeZIzoProjView::OnSelectFiles);
  return app.exec();
}
