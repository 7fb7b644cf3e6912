// Work done on a helper thread while the interface thread handles events.
#include "ui/aside_work.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QWidget>
#include <exception>
#include <optional>
#include <string>
#include <thread>

namespace zizo {

namespace {

// Eats what the user does to one window while it is installed; other windows (a message box
// opened meanwhile) take input as usual.
class InputHold final : public QObject {
 public:
  explicit InputHold(const QWidget* window) : window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (widget == nullptr || widget->window() != window_) {
      return false;
    }
    switch (event->type()) {
      case QEvent::Close:
        event->ignore();  // the window stays open
        return true;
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
        return true;
      default:
        return false;
    }
  }

 private:
  const QWidget* window_;
};

}  // namespace

std::optional<std::string> RunAside(const QWidget* window, const std::function<void()>& work) {
  InputHold hold(window);
  qApp->installEventFilter(&hold);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QEventLoop loop;
  std::optional<std::string> failure;
  std::thread helper([&] {
    try {
      work();
    } catch (const std::exception& error) {
      failure = error.what();  // said by the caller
    }
    // Posted, so that it ends the loop even when the loop has not begun yet.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  helper.join();
  QApplication::restoreOverrideCursor();
  qApp->removeEventFilter(&hold);
  return failure;
}

}  // namespace zizo
