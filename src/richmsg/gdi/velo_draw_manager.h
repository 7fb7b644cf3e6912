// Rectangle fills by effect number (gradients, shades, bumps, noise, metal) and bitmaps and
// icons drawn with styles (grey, darkened, lightened, single colour, masks, alpha, shadows),
// lines and frames with border styles.
#pragma once

#include <QImage>
#include <functional>

#include "richmsg/gdi/device_context.h"
#include "richmsg/gdi/kax_dib.h"

namespace zizo {

enum FillEffectId : int {
  kEffectTransparent = -1,
  kEffectSolid = 0,
  kEffectHGradient = 1,
  kEffectVGradient = 2,
  kEffectHCGradient = 3,
  kEffectVCGradient = 4,
  kEffect3HGradient = 5,
  kEffect3VGradient = 6,
  kEffectNoise = 7,
  kEffectDiagShade = 8,
  kEffectHShade = 9,
  kEffectVShade = 10,
  kEffectHBump = 11,
  kEffectVBump = 12,
  kEffectSoftBump = 13,
  kEffectHardBump = 14,
  kEffectMetal = 15,
};

// Image styles (bit flags).
inline constexpr int kStyleGrey = 1;
inline constexpr int kStyleDark = 2;
inline constexpr int kStyleLight = 4;
inline constexpr int kStyleSingleColour = 8;
inline constexpr int kStyleHardShadow = 0x100;
inline constexpr int kStyleSoftShadow = 0x200;
inline constexpr int kStyleInverted = 0x8000;

struct BitmapDrawOptions {
  int style = 0;
  int other_style = 0;  // the hot style (or the normal one while hot): shadows shift the image
  ColorRef mask_colour = 0;
  bool mask_enabled = false;
  int shadow_dx = 2;
  int shadow_dy = 2;
  int blur_width = 3;
  int blur_height = 3;
  ColorRef single_colour = Rgb(128, 128, 128);  // also the shadow's colour
};

// An icon: its colour bitmap and its mask (white where transparent).
struct IconImage {
  QImage colour;
  QImage mask;
};

class CVeloDrawManager {
 public:
  // The C run-time generator's range, 0..32767; tests make it deterministic.
  using RandomSource = std::function<int()>;
  CVeloDrawManager() = default;
  void SetRandom(RandomSource random) { random_ = std::move(random); }

  void FillEffect(DeviceContext& dc, int effect, const QRect& rect, ColorRef start, ColorRef mid,
                  ColorRef end, int granularity);
  // The 64-band gradient between two colours.
  static void FillGradient(DeviceContext& dc, const QRect& rect, ColorRef from, ColorRef to,
                           bool horizontal);

  void DrawBitmap(DeviceContext& dc, int x, int y, int width, int height, const QImage& bitmap,
                  const BitmapDrawOptions& options);
  void DrawIcon(DeviceContext& dc, int x, int y, int width, int height, const IconImage& icon,
                const BitmapDrawOptions& options);
  void DrawImageListCell(DeviceContext& dc, int x, int y, const QImage& strip, QSize cell,
                         int index, const BitmapDrawOptions& options);
  static void DrawLine(DeviceContext& dc, QPoint from, QPoint to, ColorRef colour, int width,
                       int border_style);
  static void DrawFrame(DeviceContext& dc, const QRect& rect, ColorRef light, ColorRef dark,
                        int border_style, int width);

  // The per-pixel filter of an image style (exposed for tests).
  static QRgb FilterPixel(QRgb pixel, int style, ColorRef single_colour);
  const CKaXDib& Dib() const { return dib_; }

 private:
  void FillPixelEffect(DeviceContext& dc, int effect, const QRect& rect, ColorRef start,
                       ColorRef mid, ColorRef end, int g);
  void DrawStyled(DeviceContext& dc, int x, int y, const QImage& image, const QImage& mask,
                  bool has_alpha, const BitmapDrawOptions& options);

  // 0..32767: the injected source, or the C run-time's linear congruential generator inline.
  int NextRandom() {
    if (random_)
      return random_();
    seed_ = seed_ * 214013u + 2531011u;
    return static_cast<int>((seed_ >> 16) & 0x7FFF);
  }

  CKaXDib dib_;
  RandomSource random_;
  uint32_t seed_ = 1;
};

}  // namespace zizo
