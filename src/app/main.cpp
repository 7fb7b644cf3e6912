// brenlow-pptm-repair: the desktop repair tool.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <csignal>

#include "app/app_settings.h"
#include "app/main_frame.h"
#include "app/splash_screen.h"
#include "platform/single_instance.h"

int main(int argc, char** argv) {
  // A file size limit makes a write fail with EFBIG, which the jobs report, instead of ending
  // the program.
  ::signal(SIGXFSZ, SIG_IGN);
  // The guard comes first: a second instance must not touch anything of the first.
  zizo::SingleInstance guard(
      "Global\\{PPTMBRENLREP05CA3573-B449-4e0b-83F5-7FD612E378PPTMBRENLREP}");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brenlow pptm Repair"));
  QApplication::setOrganizationName(QStringLiteral("Brenlow pptm Repair"));
  if (guard.AnotherIsRunning()) {
    QMessageBox::information(nullptr, QStringLiteral("Brenlow pptm Repair"),
                             QStringLiteral("Another instance of application is already running"));
    return 0;
  }
  zizo::ApplyApplicationLook(zizo::ReadApplicationLook());
  zizo::CMainFrame frame(zizo::DesktopSeams());
  auto* splash = new zizo::CSplashScreenEx(
      QImage(QStringLiteral(":/artwork/bitmap_319_splash.png")), QColor(255, 0, 255));
  splash->Show();
  frame.showMaximized();
  // The file dialog opens over the new window while the splash still shows.
  QTimer::singleShot(0, &frame, [&frame] { frame.RunCommand(zizo::kCmdSelect); });
  return app.exec();
}
