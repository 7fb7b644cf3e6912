// An 8-bit palettised bitmap: one byte per pixel indexing a 256-entry palette, rows kept
// bottom-up with a stride rounded to 4 bytes. The pixel effects paint into it and it is copied
// onto the target once.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <vector>

#include "richmsg/gdi/colorref.h"

namespace zizo {

class DeviceContext;

class CKaXDib {
 public:
  // Discards the previous contents; false for an empty or impossible size.
  bool Create(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }

  std::array<ColorRef, 256>& Palette() { return palette_; }
  // Row r counted from the bottom (0) up.
  uint8_t* Row(int r) {
    return bits_.data() + static_cast<size_t>(r) * static_cast<size_t>(stride_);
  }
  uint8_t& At(int r, int c) { return Row(r)[c]; }
  void Clear() { std::fill(bits_.begin(), bits_.end(), uint8_t{0}); }

  // The bitmap as an image (top-down, palette applied).
  QImage ToImage() const;
  // Copies the bitmap to (x, y) of `dc` with SRCCOPY.
  void Draw(DeviceContext& dc, int x, int y) const;

 private:
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::array<ColorRef, 256> palette_{};
  std::vector<uint8_t> bits_;
};

}  // namespace zizo
