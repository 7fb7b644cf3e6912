// brenlow-pptm-repair: the desktop repair tool.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <functional>

#include "app/app_settings.h"
#include "app/file_hand_off.h"
#include "app/main_frame.h"
#include "app/splash_screen.h"
#include "platform/single_instance.h"

int main(int argc, char** argv) {
  // A file size limit makes a write fail with EFBIG, which the jobs report, instead of ending
  // the program.
  ::signal(SIGXFSZ, SIG_IGN);
  // The guard comes first: a second instance must not touch anything of the first.
  const std::string guard_name = zizo::kInstanceGuardName;
  zizo::SingleInstance guard(guard_name);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brenlow pptm Repair"));
  QApplication::setOrganizationName(QStringLiteral("Brenlow pptm Repair"));
  QGuiApplication::setDesktopFileName(QStringLiteral(ZIZO_APP_ID));
  QIcon icon;
  for (const char* size : {"32", "48", "256"})
    icon.addFile(QStringLiteral(":/artwork/app_icon_%1.png").arg(QLatin1String(size)));
  QApplication::setWindowIcon(icon);
  const QStringList files = zizo::FilesFromArguments(QApplication::arguments().mid(1));
  const QString hand_off_path =
      QString::fromStdString(zizo::SingleInstance::HandOffPath(guard_name));
  if (guard.AnotherIsRunning()) {
    // Files go to the window that is open; without files there is nothing to hand over.
    if (!files.isEmpty() && zizo::HandFilesOver(hand_off_path, files)) {
      return 0;
    }
    QMessageBox::information(nullptr, QStringLiteral("Brenlow pptm Repair"),
                             QStringLiteral("Another instance of application is already running"));
    return 0;
  }
  zizo::ApplyApplicationLook(zizo::ReadApplicationLook());
  zizo::CMainFrame frame(zizo::DesktopSeams());
  zizo::FileHandOff hand_off(
      hand_off_path, [&frame](const QStringList& handed) { frame.TakeHandedFiles(handed); });
  auto* splash = new zizo::CSplashScreenEx(
      QImage(QStringLiteral(":/artwork/bitmap_319_splash.png")), QColor(255, 0, 255));
  splash->Show();
  frame.showMaximized();
  // The files named at start go into the list; without any, the file dialog opens over the new
  // window while the splash still shows, once the window is on the screen where it will stay (a
  // maximised window takes its place a moment later).
  std::function<void(int)> open_when_shown = [&](int tries_left) {
    if (tries_left > 0 && !(frame.windowHandle() && frame.windowHandle()->isExposed())) {
      QTimer::singleShot(50, &frame, [&, tries_left] { open_when_shown(tries_left - 1); });
      return;
    }
    frame.OpenFilesAtStart(files);
  };
  QTimer::singleShot(0, &frame, [&] { open_when_shown(40); });
  return app.exec();
}
