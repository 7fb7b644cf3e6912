// An 8-bit palettised bitmap.
#include "richmsg/gdi/kax_dib.h"

#include "richmsg/gdi/device_context.h"

namespace zizo {

bool CKaXDib::Create(int width, int height) {
  // A failed size leaves the bitmap empty with width 0, and Draw then skips it.
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) {
    width_ = height_ = stride_ = 0;
    bits_.clear();
    return false;
  }
  width_ = width;
  height_ = height;
  // Rows are padded to a multiple of 4 bytes: a width of 10 gives (80 + 31) / 32 = 3 words, a
  // 12-byte stride.
  stride_ = ((width * 8 + 31) / 32) * 4;
  bits_.assign(static_cast<size_t>(stride_) * static_cast<size_t>(height), 0);
  return true;
}

QImage CKaXDib::ToImage() const {
  QImage image(width_, height_, QImage::Format_Indexed8);
  QList<QRgb> colours(256);
  for (int i = 0; i < 256; ++i) {
    colours[i] = qRgb(RedOf(palette_[i]), GreenOf(palette_[i]), BlueOf(palette_[i]));
  }
  image.setColorTable(colours);
  for (int r = 0; r < height_; ++r) {
    // Bottom-up rows become top-down lines.
    std::copy_n(bits_.data() + static_cast<size_t>(r) * static_cast<size_t>(stride_), width_,
                image.scanLine(height_ - 1 - r));
  }
  return image;
}

void CKaXDib::Draw(DeviceContext& dc, int x, int y) const {
  if (width_ == 0)
    return;
  // The palette is applied by converting to an image on every draw.
  dc.BitBlt(x, y, width_, height_, ToImage(), 0, 0, RasterOp::SrcCopy);
}

}  // namespace zizo
