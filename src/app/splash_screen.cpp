// The splash.
#include "app/splash_screen.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

namespace zizo {

QImage WithoutKey(const QImage& picture, const QColor& key) {
  QImage clear = picture.convertToFormat(QImage::Format_ARGB32);
  const QRgb cut = key.rgb() | 0xFF000000u;
  for (int y = 0; y < clear.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(clear.scanLine(y));
    for (int x = 0; x < clear.width(); ++x) {
      if ((line[x] | 0xFF000000u) == cut) {
        line[x] = 0;  // transparent
      }
    }
  }
  return clear.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

CSplashScreenEx::CSplashScreenEx(const QImage& picture, const QColor& key, int timeout_ms)
    : QWidget(nullptr,
              Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      picture_(WithoutKey(picture, key)),
      timeout_ms_(timeout_ms) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Where the desktop composes windows, the cut-out pixels are see-through, so a scaled or
  // smoothed picture never blends the key colour into the card's edge; where it does not, the
  // shape cuts them out.
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(picture_.size());
  // The shape: every pixel that is not the key colour.
  setMask(QBitmap::fromImage(picture.createMaskFromColor(key.rgb(), Qt::MaskInColor)));
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }
}

void CSplashScreenEx::Show() {
  setWindowOpacity(0.0);
  show();
  auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
  fade->setDuration(500);
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  fade->start(QAbstractAnimation::DeleteWhenStopped);
  if (timeout_ms_ > 0) {
    QTimer::singleShot(timeout_ms_, this, &CSplashScreenEx::FadeOutAndClose);
  }
}

void CSplashScreenEx::FadeOutAndClose() {
  auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
  fade->setDuration(200);
  fade->setStartValue(windowOpacity());
  fade->setEndValue(0.0);
  connect(fade, &QPropertyAnimation::finished, this, &QWidget::close);
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void CSplashScreenEx::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, picture_);
}

}  // namespace zizo
