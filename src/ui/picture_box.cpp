// The preview area.
#include "ui/picture_box.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace zizo {

CPictureBox::CPictureBox(QWidget* parent) : QWidget(parent) {}

QString CPictureBox::Notice(int state) {
  switch (state) {
    case 0:
      return QStringLiteral("No .zizo file(s) is available\n in the list");
    case 1:
      return QStringLiteral("Select .zizo file(s)\n to repair");
    case 2:
      return QStringLiteral("Please wait while .zizo file(s)\n are repairing....");
    case 3:
      return QStringLiteral("Select .zizo file(s)\n to see preview");
    case 4:
      return QStringLiteral("No image is present \n in the selected .zizo file(s)");
    case 5:
      return QStringLiteral("Selected .zizo file(s)\n is not repaired....");
    default:
      return {};
  }
}

void CPictureBox::SetImage(const QString& path, int state) {
  state_ = state;
  picture_ = QImage();
  if (!path.isEmpty() && QFileInfo::exists(path)) {
    QImageReader reader(path);
    picture_ = reader.read();  // a file that cannot be decoded leaves no picture
  }
  setAttribute(Qt::WA_OpaquePaintEvent, HasPicture());
}

void CPictureBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  if (HasPicture()) {
    // As large as the box allows, its proportions kept, in the middle of the box.
    const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), fitted);
    target.moveCenter(rect().center());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, picture_);
    return;
  }
  const QString notice = Notice(state_);
  if (!notice.isEmpty()) {
    p.setPen(palette().color(QPalette::ButtonText));
    // Left- and top-aligned from (10, 20); lines break only at the notice's own breaks.
    p.drawText(QRect(10, 20, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, notice);
  }
}

}  // namespace zizo
