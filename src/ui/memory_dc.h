// An off-screen drawing surface: everything is painted into an image of the target's size and
// copied onto the target in one step when the surface goes away, so repaints do not flicker.
#pragma once

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

namespace zizo {

class CMemoryDC {
 public:
  // Draws onto `target` (a widget being painted) at destruction.
  explicit CMemoryDC(QPaintDevice* target)
      : target_(target),
        image_(target->width(), target->height(), QImage::Format_RGB32),
        painter_(&image_) {}
  ~CMemoryDC() {
    painter_.end();
    QPainter(target_).drawImage(0, 0, image_);
  }
  CMemoryDC(const CMemoryDC&) = delete;
  CMemoryDC& operator=(const CMemoryDC&) = delete;

  QPainter& Painter() { return painter_; }
  QImage& Image() { return image_; }

 private:
  QPaintDevice* target_;
  QImage image_;
  QPainter painter_;
};

}  // namespace zizo
