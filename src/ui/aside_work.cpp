// Work done on a helper thread while the interface thread handles events.
#include "ui/aside_work.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <exception>
#include <thread>

namespace zizo {

namespace {

// Eats what the user does to any window while it is installed.
class InputHold final : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      case QEvent::Close:
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

void RunAside(const std::function<void()>& work) {
  InputHold hold;
  qApp->installEventFilter(&hold);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QEventLoop loop;
  std::exception_ptr failure;
  std::thread helper([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();  // rethrown on this thread below
    }
    // Posted, so that it ends the loop even when the loop has not begun yet.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  helper.join();
  QApplication::restoreOverrideCursor();
  qApp->removeEventFilter(&hold);
  if (failure) {
    std::rethrow_exception(failure);
  }
}

}  // namespace zizo
