// Fuzzes the markup renderer: any text is measured and drawn on a small image, with a maximum
// width and without, and its links are tracked. Besides the sanitizers, nothing may hang.
#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>

#include "richmsg/html/velo_html_drawer.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);  // fonts need one
  // Pictures for the markup to name: handle 0x1001, and any resource id through the resolver.
  QImage picture(48, 48, QImage::Format_ARGB32);
  picture.fill(QColor(40, 120, 200, 180));
  zizo::CVeloHtmlDrawer::RegisterImage(picture);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096)
    return 0;
  const QString markup =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
  QImage image(200, 120, QImage::Format_RGB32);
  image.fill(Qt::white);
  zizo::DeviceContext dc(&image);
  for (int max_width : {0, 60}) {
    zizo::CVeloHtmlDrawer drawer;
    drawer.SetMaxWidth(max_width);
    drawer.SetOpener([](const QString&) { return 42; });
    drawer.SetImageResolver([](int id, const QString&) {
      QImage picture(16 + (id & 31), 16, QImage::Format_RGB32);
      picture.fill(Qt::red);
      return picture;
    });
    const QSize measured = drawer.Measure(dc, markup);
    drawer.Draw(dc, QRect(QPoint(0, 0), measured.boundedTo(QSize(4000, 4000))));
    drawer.TrackCursor(QPoint(10, 10));
    drawer.Draw(dc, QRect(0, 0, 200, 120));
  }
  // The font cache frees engines no longer used from a timer, as the window's event loop runs
  // it; without a loop here it would grow with every size and style the inputs ask for.
  QCoreApplication::processEvents();
  return 0;
}
