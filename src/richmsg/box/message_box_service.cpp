// The entry points of the message box service: the stored answer, the sound, and running the
// box owned (modal to its owner) or not (blocking no window).
#include <QEventLoop>
#include <QScreen>
#include <QTimer>

#include "richmsg/box/message_box_metrics.h"
#include "richmsg/box/rich_message_box.h"

namespace zizo {

using namespace message_box;

int RichMessageBoxIndirect(const RichMessageBoxParams& params) {
  if ((params.style & kRmbCheckBox) && !params.suppress_module.isEmpty()) {
    QSettings store = Store();
    const int stored = store.value(SuppressKey(params), 0).toInt();
    if (stored != 0)
      return stored;  // answered before: no box, no sound
  }
  if (!(params.style & kRmbNoSound))
    QApplication::beep();
  CVeloMessageBoxTemplate box(params);
  if (params.style & kMbSetForeground) {
    QTimer::singleShot(0, &box, [&box] {
      box.raise();
      box.activateWindow();
    });
  }
  if (params.owner) {
    const QRect owner = params.owner->window()->frameGeometry();
    box.move(owner.center() - QPoint(box.width() / 2, box.height() / 2));
    return box.exec();
  }
  if (QScreen* screen = QApplication::primaryScreen()) {
    box.move(screen->geometry().center() - QPoint(box.width() / 2, box.height() / 2));
  }
  return RunWithoutBlocking(box);
}

int RunWithoutBlocking(QDialog& box) {
  // exec() would make a box without an owner application-modal; a local loop waits for the
  // answer while every window stays usable.
  box.setWindowModality(Qt::NonModal);
  QEventLoop loop;
  QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
  box.show();
  box.raise();
  box.activateWindow();
  if (box.isVisible())
    loop.exec(QEventLoop::DialogExec);
  return box.result();
}

RichMessageBoxParams AppMessageBoxParams(QWidget* owner, const QString& text, uint32_t style) {
  RichMessageBoxParams params;
  params.owner = owner;
  params.text = text;
  params.style = style;
  params.caption = QStringLiteral("Brenlow pptm Repair");
  params.background_area.fill_effect = 12;
  params.background_area.start = Rgb(253, 223, 179);
  params.background_area.mid = Rgb(251, 203, 132);
  params.background_area.end = Rgb(253, 223, 179);
  params.background_area.separator = 0;
  return params;
}

int RichAppMessageBox(QWidget* owner, const QString& text, uint32_t style) {
  return RichMessageBoxIndirect(AppMessageBoxParams(owner, text, style));
}

}  // namespace zizo
