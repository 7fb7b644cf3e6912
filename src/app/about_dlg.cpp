// The About box.
#include "app/about_dlg.h"

#include <QKeyEvent>
#include <QPainter>

#include "ui/transparent_static.h"

namespace zizo {

namespace {

// Dialog units of the box's template font, in pixels.
QRect Units(int x, int y, int w, int h) {
  // Horizontal dialog units become pixels as u * 3 / 2, truncated by integer division: 70 gives
  // 105 and 140 gives 210.
  auto px = [](int u) { return u * 3 / 2; };
  // Vertical dialog units become pixels as u * 13 / 8, truncated: 77 gives 125 (1001 / 8), 121
  // gives 196 and 8 gives 13.
  auto py = [](int u) { return u * 13 / 8; };
  return QRect(px(x), py(y), px(w), py(h));
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  background_ = QImage(QStringLiteral(":/artwork/bitmap_327_about.png"));
  // The size is fixed because every child below is placed at absolute pixel positions. The lowest
  // one, the OK button, ends at 327, which is inside the 334-pixel height.
  setFixedSize(360, 334);
  const QString name = QStringLiteral("Brenlow pptm Repair");
  // With the arguments 1 and 0 this gives the product name followed by " v1.0". The same text
  // serves as the title line and inside the window caption.
  const QString titled = QStringLiteral("%1 v%2.%3").arg(name).arg(1).arg(0);
  setWindowTitle(QStringLiteral("About %1").arg(titled));

  QFont bold(QStringLiteral("Arial"));
  bold.setPixelSize(14);
  bold.setBold(true);
  title_ = new CTarvosTransparentStatic(titled, this);
  title_->setFont(bold);
  // The three lines are centred across the box at the template's heights.
  auto line = [this](QLabel* label, int y_units) {
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Only the y of Units is used. Each line spans the full dialog width, starts at x 0 and is 20
    // pixels tall, so 77 units places the title at y 125.
    label->setGeometry(0, Units(0, y_units, 0, 0).y(), width(), 20);
  };
  line(title_, 77);
  notice_ = new CTarvosTransparentStatic(
      QStringLiteral("\u00A9 2026 Brenlow Software. All rights reserved."), this);
  line(notice_, 92);
  product_ = new CTarvosTransparentStatic(QStringLiteral("%1 Software.").arg(name), this);
  line(product_, 108);

  // These are three parallel arrays indexed together. Link(0) is the web site, shown as a bare
  // host but opening kWebSite, Link(1) is support and Link(2) is sales. Each mail link shows the
  // plain address but opens it with a mailto: prefix.
  const QString targets[3] = {QString::fromLatin1(kWebSite),
                              QStringLiteral("mailto:") + QString::fromLatin1(kSupportAddress),
                              QStringLiteral("mailto:") + QString::fromLatin1(kSalesAddress)};
  const QString texts[3] = {QStringLiteral("brenlow.example.com"),
                            QString::fromLatin1(kSupportAddress),
                            QString::fromLatin1(kSalesAddress)};
  const QRect places[3] = {Units(70, 121, 140, 8), Units(70, 133, 140, 8), Units(70, 145, 140, 8)};
  for (int i = 0; i < 3; ++i) {
    links_[i] = new CHyperLink(texts[i], this);
    // SetUrl calls adjustSize, which shrinks the label to its text. setGeometry therefore has to
    // come after it, or the fixed placement would be lost.
    links_[i]->SetUrl(targets[i]);
    // Mode 1 keeps the underline on at all times, hovered or not.
    links_[i]->SetUnderline(1);
    // Adds 4 pixels to the height, so 8 units become 13 + 4 = 17 pixels; the rectangle at 121
    // units spans y 196 to 213.
    links_[i]->setGeometry(places[i].adjusted(0, 0, 0, 4));
  }

  // What the repair does, in a line: deep salvage, which Help describes with the exit codes.
  salvage_ = new CTarvosTransparentStatic(
      QStringLiteral("Deep salvage checks every part by its CRC-32."), this);
  line(salvage_, 160);

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setIcon(QIcon(QStringLiteral(":/artwork/button_359_ok.png")));
  ok_->setIconSize(QSize(20, 20));
  // 90, 187, 50, 14 units give 135, 303, 75, 22 pixels. The adjustment grows this by 2 pixels at
  // the top and bottom, to y 301 with height 26.
  ok_->setGeometry(Units(90, 187, 50, 14).adjusted(0, -2, 0, 2));
  // The button does not become the default when it takes focus. keyPressEvent swallows Enter
  // anyway, so only a click closes the box through it.
  ok_->setAutoDefault(false);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

void CAboutDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!background_.isNull()) {
    // The picture is drawn unscaled at the origin. If the resource failed to load, the image is
    // null and nothing is painted.
    p.drawImage(0, 0, background_);
  }
}

void CAboutDlg::keyPressEvent(QKeyEvent* event) {
  // Neither Enter nor Escape closes the box: only OK and the close box do.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
      event->key() == Qt::Key_Escape) {
    // Accepting the event and returning keeps it away from QDialog::keyPressEvent. That handler
    // would reject the dialog on Escape and press a default button on Enter.
    event->accept();
    return;
  }
  // Every other key gets the dialog's normal handling.
  QDialog::keyPressEvent(event);
}

}  // namespace zizo
