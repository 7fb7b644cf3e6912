// The splash: a shaped, topmost picture centred on the screen that fades in, stays two seconds,
// fades out and deletes itself.
#pragma once

#include <QImage>
#include <QWidget>

namespace zizo {

// `picture` with its pixels of `key` colour made transparent.
QImage WithoutKey(const QImage& picture, const QColor& key);

class CSplashScreenEx : public QWidget {
  Q_OBJECT

 public:
  // `picture`'s pixels of `key` colour are cut out of the window's shape.
  CSplashScreenEx(const QImage& picture, const QColor& key, int timeout_ms = 2000);

  // Fades in over 500 ms and starts the timeout.
  void Show();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void FadeOutAndClose();

  QImage picture_;
  int timeout_ms_;
};

}  // namespace zizo
