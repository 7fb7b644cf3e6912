// Rectangle fills by effect, and bitmaps, icons, lines and frames drawn with styles.
#include "richmsg/gdi/velo_draw_manager.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace zizo {

namespace {

// Weighs `b` by k / 64 and `a` by the rest, channel by channel. Mix(black, white, 32) gives 255 *
// 32 >> 6 = 127 in each channel.
ColorRef Mix(ColorRef a, ColorRef b, int k) {
  return Rgb((RedOf(a) * (64 - k) + RedOf(b) * k) >> 6,
             (GreenOf(a) * (64 - k) + GreenOf(b) * k) >> 6,
             (BlueOf(a) * (64 - k) + BlueOf(b) * k) >> 6);
}

// The same blend over 128 steps: k = 0 gives `a` and k = 128 gives `b`.
ColorRef Blend128(ColorRef a, ColorRef b, int k) {
  return Rgb(((128 - k) * RedOf(a) + k * RedOf(b)) / 128,
             ((128 - k) * GreenOf(a) + k * GreenOf(b)) / 128,
             ((128 - k) * BlueOf(a) + k * BlueOf(b)) / 128);
}

int Cube(int x) {
  return x * x * x;
}

// A divisor of the "rand ÷ (32767 ÷ n)" kind, never 0.
int Spread(int n) {
  // For n = 20 the divisor is 32767 / 20 = 1638. An n of 0 or less is treated as 1, and a quotient
  // below 1 becomes 1.
  return std::max(1, 32767 / std::max(1, n));
}

}  // namespace

void CVeloDrawManager::FillGradient(DeviceContext& dc, const QRect& rect, ColorRef from,
                                    ColorRef to, bool horizontal) {
  // Splits the extent into 64 bands and paints band k with Mix(from, to, k), so the last band is
  // 63/64 of `to` rather than `to` itself.
  const int extent = horizontal ? rect.width() : rect.height();
  for (int k = 0; k < 64; ++k) {
    const int begin = (k * extent) >> 6;
    const int end = ((k + 1) * extent) >> 6;
    // With an extent of 32, band 0 runs from 0 to 32 >> 6 = 0 and is skipped, while band 1 runs
    // from 0 to 1. The result is that every other band is painted.
    if (end <= begin)
      continue;  // an empty band of a narrow rectangle
    QRect band = horizontal ? QRect(rect.left() + begin, rect.top(), end - begin, rect.height())
                            : QRect(rect.left(), rect.top() + begin, rect.width(), end - begin);
    dc.FillSolidRect(band, Mix(from, to, k));
  }
}

void CVeloDrawManager::FillEffect(DeviceContext& dc, int effect, const QRect& rect, ColorRef start,
                                  ColorRef mid, ColorRef end, int granularity) {
  if (effect == kEffectTransparent || rect.isEmpty())
    return;
  const int g = std::clamp(granularity, 0, 255);
  // The second half takes the odd pixel: a width of 9 gives a left half of 4 and a right half of
  // 5.
  const int half_w = rect.width() / 2, half_h = rect.height() / 2;
  const QRect left(rect.left(), rect.top(), half_w, rect.height());
  const QRect right(rect.left() + half_w, rect.top(), rect.width() - half_w, rect.height());
  const QRect top(rect.left(), rect.top(), rect.width(), half_h);
  const QRect bottom(rect.left(), rect.top() + half_h, rect.width(), rect.height() - half_h);
  switch (effect) {
    case kEffectHGradient:
      FillGradient(dc, rect, start, end, true);
      return;
    case kEffectVGradient:
      FillGradient(dc, rect, start, end, false);
      return;
    // The centred gradients run start to end over the first half and back to start over the
    // second. The three-colour ones run start to mid, then mid to end.
    case kEffectHCGradient:
      FillGradient(dc, left, start, end, true);
      FillGradient(dc, right, end, start, true);
      return;
    case kEffectVCGradient:
      FillGradient(dc, top, start, end, false);
      FillGradient(dc, bottom, end, start, false);
      return;
    case kEffect3HGradient:
      FillGradient(dc, left, start, mid, true);
      FillGradient(dc, right, mid, end, true);
      return;
    case kEffect3VGradient:
      FillGradient(dc, top, start, mid, false);
      FillGradient(dc, bottom, mid, end, false);
      return;
    default:
      if (effect >= kEffectNoise && effect <= kEffectMetal) {
        FillPixelEffect(dc, effect, rect, start, mid, end, g);
        return;
      }
      dc.FillSolidRect(rect, start);  // solid, and any unknown number
  }
}

void CVeloDrawManager::FillPixelEffect(DeviceContext& dc, int effect, const QRect& rect,
                                       ColorRef start, ColorRef mid, ColorRef end, int g) {
  // Create fails for sizes past 32767 pixels, and then nothing is drawn.
  if (!dib_.Create(rect.width(), rect.height()))
    return;
  auto& palette = dib_.Palette();
  // Index 0 holds `end`, the entries rise through `mid` to `start` at 255, and each byte value is
  // a position along the three colours. Index 128 is written by both loops and ends as
  // Blend128(mid, start, 1).
  for (int k = 0; k <= 128; ++k)
    palette[k] = Blend128(end, mid, k);
  for (int e = 1; e <= 128; ++e)
    palette[127 + e] = Blend128(mid, start, e);

  const int W = rect.width(), H = rect.height();
  // O is the range the shades span and L the width of the noise. With g = 10, O = 235, L = 20 and
  // spread = 1638; with g = 0, L is 1.
  const int O = 255 - 2 * g;
  const int L = g == 0 ? 1 : 2 * g;
  const int spread = Spread(L);
  // Each call draws a new random value, so every pixel gets its own noise: that value divided by
  // `spread`, minus g.
  auto noise = [&] { return NextRandom() / spread - g; };
  // Cubes the distance from 127, which flattens the middle and steepens the ends. With g = 0, x =
  // 127 gives 128, and x = 0 gives 128 + (-2048383 / 16384 = -125) = 3.
  auto bump = [&](int x) { return 128 + (Cube(x - 127) / 16384 * (128 - g)) / 128; };
  auto set = [&](int r, int c, int value) { dib_.At(r, c) = static_cast<uint8_t>(value); };
  auto add = [&](int r, int c, int value) {
    dib_.At(r, c) = static_cast<uint8_t>(dib_.At(r, c) + value);
  };
  // Most effects are a row term plus a column term plus noise: each term is computed once.
  auto fill = [&](auto row_term, auto column_term) {
    std::vector<int> columns(static_cast<size_t>(W));
    for (int c = 0; c < W; ++c)
      columns[c] = column_term(c);
    for (int r = 0; r < H; ++r) {
      const int row = row_term(r);
      uint8_t* out = dib_.Row(r);
      for (int c = 0; c < W; ++c)
        out[c] = static_cast<uint8_t>(row + columns[c] + noise());
    }
  };
  auto none = [](int) { return 0; };

  switch (effect) {
    case kEffectNoise:
      fill([](int) { return 128; }, none);
      break;
    case kEffectDiagShade:
      // Rows count from the bottom. With g = 10 (O / 2 = 117), the bottom-left pixel is 10 + 117 =
      // 127 before noise, and values rise towards the top and towards the left.
      fill([&](int r) { return r * (O / 2) / H + g; },
           [&](int c) { return (W - c) * (O / 2) / W; });
      break;
    case kEffectHShade:
      // The shade climbs from g at the bottom row to just under 255 - g at the top.
      fill([&](int r) { return g + r * O / H; }, none);
      break;
    case kEffectVShade:
      // The leftmost column gets g + O = 255 - g, and the shade falls towards g at the right edge.
      fill([&](int) { return g; }, [&](int c) { return (W - c) * O / W; });
      break;
    case kEffectHBump:
      fill([&](int r) { return bump(r * 255 / H); }, none);
      break;
    case kEffectVBump:
      fill(none, [&](int c) { return std::min(bump((W - c) * 255 / W), 255); });
      break;
    case kEffectSoftBump: {
      // Both directions use the cubic term. Their sum is scaled by 128 - g and clamped to g..255 -
      // g before the noise is added.
      std::vector<int> t3(static_cast<size_t>(W));
      for (int c = 0; c < W; ++c)
        t3[c] = Cube((W - c) * 255 / W - 127) / 16384;
      for (int r = 0; r < H; ++r) {
        const int s = Cube(r * 255 / H - 127) / 16384;
        uint8_t* out = dib_.Row(r);
        for (int c = 0; c < W; ++c) {
          const int v = std::clamp((s + t3[c]) * (128 - g) / 128 + 128, g, 255 - g);
          out[c] = static_cast<uint8_t>(v + noise());
        }
      }
      break;
    }
    case kEffectHardBump: {
      for (int r = 0; r < H; ++r) {
        // The row term is the bump with strength (64 - g) * 2 in place of 128 - g.
        const int v = (Cube(r * 255 / H - 127) / 16384 * (64 - g) * 2) / 128 + 128;
        for (int c = 0; c < W; ++c)
          set(r, c, v + noise());
      }
      // The edge width e is a sixth of the width, at most 16; bitmaps under 6 pixels wide get no
      // edges.
      const int e = std::min(W / 6, 16);
      const int quarter = std::max(1, H * H / 4);  // a 1-pixel-high rectangle must not divide by 0
      if (e > 0) {
        for (int r = 0; r < H; ++r) {
          const int w = r - H / 2;
          // b follows a parabola in the row: W / 2 - e at the middle row, W / 2 at the top and
          // bottom. With W = 120 and H = 40, e = 16 and quarter = 400, so the middle row has b =
          // 44. Columns past 104 then take the right edge shade, and columns below 16 the left.
          const int b = e * w * w / quarter + W / 2 - e;
          for (int c = 0; c < W; ++c) {
            if (b < c - W / 2)
              set(r, c, g + 128 * (W - c) / e);
            if (b + c - W / 2 < 0)
              set(r, c, (255 - g) - 128 * c / e);
            add(r, c, noise());
          }
        }
      }
      break;
    }
    case kEffectMetal: {
      // Metal starts from a cleared bitmap: the 200 random strokes are written first, and the
      // shade is added over them.
      dib_.Clear();
      for (int stroke = 0; stroke < 200; ++stroke) {
        const int x = NextRandom() / Spread(W);
        const int y = NextRandom() / Spread(H);
        const int n = NextRandom() / Spread(std::min(W, H));
        const int v = NextRandom() / 819;
        // Each stroke draws n / 2 pixels along two diagonals, with rows counted from the top. One
        // runs from (x, y) left and down, and its mirror runs from (W - x, y) right and up. Pixels
        // that fall outside the bitmap are dropped.
        for (int k = 0; k < n / 2; ++k) {
          // Rows here count from the top.
          auto put = [&](int column, int row_from_top) {
            if (column >= 0 && column < W && row_from_top >= 0 && row_from_top < H) {
              set(H - 1 - row_from_top, column, v);
            }
          };
          put(x - k, y + k);
          put(W + k - x, y - k);
        }
      }
      for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c)
          add(r, c, r * ((O - 40) / 2) / H + (W - c) * ((O - 40) / 2) / W + NextRandom() / spread);
      break;
    }
  }
  dib_.Draw(dc, rect.left(), rect.top());
}

// Applies grey, dark, light, single colour and inverted in that fixed order, and alpha passes
// through untouched. Grey on (200, 100, 0) gives 58.7 + 59.8 = 118.5, which is truncated to 118.
QRgb CVeloDrawManager::FilterPixel(QRgb pixel, int style, ColorRef single_colour) {
  int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
  const int a = qAlpha(pixel);
  if (style & kStyleGrey) {
    const int grey = static_cast<int>(0.587 * g + 0.299 * r + 0.114 * b);
    r = g = b = grey;
  }
  if (style & kStyleDark) {
    r = static_cast<int>(r * 0.75);
    g = static_cast<int>(g * 0.75);
    b = static_cast<int>(b * 0.75);
  }
  if (style & kStyleLight) {
    r = std::min(255, static_cast<int>(r * 1.25));
    g = std::min(255, static_cast<int>(g * 1.25));
    b = std::min(255, static_cast<int>(b * 1.25));
  }
  if (style & kStyleSingleColour) {
    r = RedOf(single_colour);
    g = GreenOf(single_colour);
    b = BlueOf(single_colour);
  }
  if (style & kStyleInverted) {
    r = 255 - r;
    g = 255 - g;
    b = 255 - b;
  }
  return qRgba(r, g, b, a);
}

namespace {

// The part of an image of `size` drawn at (x, y) whose pixels can reach the target, its shadow
// and blur included: only that part is styled, so what a picture costs is bounded by the target
// however large the markup makes it. Every target pixel comes out as if all of it were styled.
QRect ReachingPart(DeviceContext& dc, int x, int y, QSize size, const BitmapDrawOptions& options) {
  // The margin is the shadow offset plus the blur size plus one pixel. A shadow of (3, -2) with a
  // 5 by 4 blur widens the target by 3 + 5 + 1 = 9 on each side.
  const int margin = std::max(std::abs(options.shadow_dx), std::abs(options.shadow_dy)) +
                     std::max(options.blur_width, options.blur_height) + 1;
  const QRect target = dc.Image().rect().adjusted(-margin, -margin, margin, margin);
  // The widened target is moved into the image's own coordinates and cut to the image.
  return target.translated(-x, -y).intersected(QRect(QPoint(0, 0), size));
}

}  // namespace

void CVeloDrawManager::DrawBitmap(DeviceContext& dc, int x, int y, int width, int height,
                                  const QImage& bitmap, const BitmapDrawOptions& options) {
  if (bitmap.isNull() || width <= 0 || height <= 0)
    return;
  const QRect part = ReachingPart(dc, x, y, QSize(width, height), options);
  if (part.isEmpty())
    return;
  QImage source =
      (bitmap.size() == QSize(width, height) ? bitmap
                                             : bitmap.scaled(width, height, Qt::IgnoreAspectRatio))
          .convertToFormat(QImage::Format_ARGB32);
  // When only a part is kept, the draw position moves by the part's offset, so the kept pixels
  // land where they would in the full image.
  if (part != source.rect()) {
    source = source.copy(part);
    x += part.x();
    y += part.y();
  }
  const bool has_alpha_channel = bitmap.hasAlphaChannel();
  QImage image(source.size(), QImage::Format_ARGB32);
  QImage mask(source.size(), QImage::Format_ARGB32);
  bool any_alpha = false;
  const QRgb key =
      qRgb(RedOf(options.mask_colour), GreenOf(options.mask_colour), BlueOf(options.mask_colour));
  for (int row = 0; row < source.height(); ++row) {
    const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(row));
    QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(row));
    QRgb* out_mask = reinterpret_cast<QRgb*>(mask.scanLine(row));
    for (int c = 0; c < source.width(); ++c) {
      // Images without an alpha channel carry alpha bytes of 0, as 24-bit bitmaps do.
      const QRgb pixel = has_alpha_channel ? in[c] : (in[c] & 0x00FFFFFF);
      // Pixels of the mask colour keep only their alpha byte, so their colour is black and the OR
      // blit leaves the background unchanged. Their mask is white, so the AND blit keeps the
      // background there too.
      if (options.mask_enabled && (pixel & 0x00FFFFFF) == (key & 0x00FFFFFF)) {
        out[c] = pixel & 0xFF000000;
        out_mask[c] = qRgba(255, 255, 255, qAlpha(pixel));
        continue;
      }
      // any_alpha becomes true only for a non-keyed pixel with nonzero alpha, and that chooses
      // alpha blending over the two blits.
      any_alpha = any_alpha || qAlpha(pixel) != 0;
      out[c] = FilterPixel(pixel, options.style, options.single_colour);
      // White then inverted makes the mask black under every drawn pixel.
      out_mask[c] = FilterPixel(pixel, kStyleSingleColour | kStyleInverted, Rgb(255, 255, 255));
    }
  }
  DrawStyled(dc, x, y, image, mask, any_alpha, options);
}

void CVeloDrawManager::DrawStyled(DeviceContext& dc, int x, int y, const QImage& image,
                                  const QImage& mask, bool has_alpha,
                                  const BitmapDrawOptions& options) {
  const int shadow_bits = kStyleHardShadow | kStyleSoftShadow;
  const bool own_shadow = (options.style & shadow_bits) != 0;
  const bool other_shadow = (options.other_style & shadow_bits) != 0;
  QImage& target = dc.Image();
  if (own_shadow) {
    // The shadow darkens the background under the opaque pixels by the shadow colour.
    const int sx = x + options.shadow_dx, sy = y + options.shadow_dy;
    const int W = mask.width(), H = mask.height();
    // Per pixel and channel: the share of the background that stays (1 outside the shape).
    using Share = std::array<double, 3>;
    // The factor is 1 everywhere and becomes the shadow share where the mask is black. A shadow
    // colour of (128, 128, 128) keeps 127 / 255, about half, of the background.
    std::vector<Share> factor(static_cast<size_t>(W) * H, Share{1.0, 1.0, 1.0});
    const Share shadow{(255 - RedOf(options.single_colour)) / 255.0,
                       (255 - GreenOf(options.single_colour)) / 255.0,
                       (255 - BlueOf(options.single_colour)) / 255.0};
    for (int r = 0; r < H; ++r)
      for (int c = 0; c < W; ++c)
        if (qRed(mask.pixel(c, r)) == 0)
          factor[r * W + c] = shadow;
    if (options.style & kStyleSoftShadow) {
      // A box blur of the shadow; values outside count as no shadow.
      const int bw = options.blur_width % 2 == 0 ? options.blur_width + 1 : options.blur_width;
      const int bh = options.blur_height % 2 == 0 ? options.blur_height + 1 : options.blur_height;
      std::vector<Share> blurred(factor.size());
      for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
          Share sum{0, 0, 0};
          for (int dr = -bh / 2; dr <= bh / 2; ++dr)
            for (int dc2 = -bw / 2; dc2 <= bw / 2; ++dc2) {
              const int rr = r + dr, cc = c + dc2;
              const bool inside = rr >= 0 && rr < H && cc >= 0 && cc < W;
              for (int ch = 0; ch < 3; ++ch)
                sum[ch] += inside ? factor[rr * W + cc][ch] : 1.0;
            }
          for (int ch = 0; ch < 3; ++ch)
            blurred[r * W + c][ch] = sum[ch] / (bw * bh);
        }
      factor.swap(blurred);
    }
    for (int r = 0; r < H; ++r)
      for (int c = 0; c < W; ++c) {
        const int tx = sx + c, ty = sy + r;
        if (tx < 0 || ty < 0 || tx >= target.width() || ty >= target.height())
          continue;
        const QRgb bg = target.pixel(tx, ty);
        const Share& f = factor[r * W + c];
        target.setPixel(tx, ty,
                        qRgb(static_cast<int>(qRed(bg) * f[0]), static_cast<int>(qGreen(bg) * f[1]),
                             static_cast<int>(qBlue(bg) * f[2])));
      }
  } else if (other_shadow) {
    // Only the other style casts a shadow: the image moves where that shadow would be.
    x += options.shadow_dx;
    y += options.shadow_dy;
  }
  // With alpha, the image is blended over the target. Without it, the AND of the mask clears the
  // drawn area to black and the image is ORed into it.
  if (has_alpha) {
    QPainter p(&target);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(x, y, image);
    return;
  }
  dc.BitBlt(x, y, mask.width(), mask.height(), mask, 0, 0, RasterOp::SrcAnd);
  dc.BitBlt(x, y, image.width(), image.height(), image, 0, 0, RasterOp::SrcPaint);
}

void CVeloDrawManager::DrawIcon(DeviceContext& dc, int x, int y, int width, int height,
                                const IconImage& icon, const BitmapDrawOptions& options) {
  if (icon.colour.isNull() || width <= 0 || height <= 0)
    return;
  const QRect part = ReachingPart(dc, x, y, QSize(width, height), options);
  if (part.isEmpty())
    return;
  const QImage colour =
      icon.colour.scaled(width, height).convertToFormat(QImage::Format_ARGB32).copy(part);
  const QImage icon_mask =
      icon.mask.isNull()
          ? QImage()
          : icon.mask.scaled(width, height).convertToFormat(QImage::Format_RGB32).copy(part);
  x += part.x();
  y += part.y();
  QImage image(colour.size(), QImage::Format_ARGB32);
  QImage mask(colour.size(), QImage::Format_ARGB32);
  bool any_alpha = false;
  for (int r = 0; r < colour.height(); ++r)
    for (int c = 0; c < colour.width(); ++c) {
      // A mask pixel whose red exceeds 127 makes that icon pixel transparent. Without a mask,
      // every pixel is drawn.
      const bool transparent = !icon_mask.isNull() && qRed(icon_mask.pixel(c, r)) > 127;
      const QRgb pixel =
          icon.colour.hasAlphaChannel() ? colour.pixel(c, r) : (colour.pixel(c, r) & 0x00FFFFFF);
      if (transparent) {
        image.setPixel(c, r, 0);
        mask.setPixel(c, r, qRgba(255, 255, 255, 0));
        continue;
      }
      any_alpha = any_alpha || qAlpha(pixel) != 0;
      // The single-colour style paints the mask's shape in white.
      const ColorRef single =
          (options.style & kStyleSingleColour) ? Rgb(255, 255, 255) : options.single_colour;
      image.setPixel(c, r, FilterPixel(pixel, options.style, single));
      mask.setPixel(c, r, qRgba(0, 0, 0, 0));
    }
  DrawStyled(dc, x, y, image, mask, any_alpha, options);
}

void CVeloDrawManager::DrawImageListCell(DeviceContext& dc, int x, int y, const QImage& strip,
                                         QSize cell, int index, const BitmapDrawOptions& options) {
  if (strip.isNull() || cell.isEmpty() || index < 0)
    return;
  // Cells sit side by side in one row of the strip: index 2 of 16 by 16 cells is copied from x =
  // 32.
  const QImage piece = strip.copy(index * cell.width(), 0, cell.width(), cell.height());
  DrawBitmap(dc, x, y, cell.width(), cell.height(), piece, options);
}

void CVeloDrawManager::DrawLine(DeviceContext& dc, QPoint from, QPoint to, ColorRef colour,
                                int width, int border_style) {
  dc.SetPen(border_style, width, colour);
  dc.Line(from, to);
  // Style 6 is a double line; PenStyleForBorder draws each of its lines solid.
  if (border_style == 6) {
    // Double: a second line 2 x width further down, or right for a vertical line.
    const QPoint shift = from.y() == to.y() ? QPoint(0, 2 * width) : QPoint(2 * width, 0);
    dc.Line(from + shift, to + shift);
  }
}

void CVeloDrawManager::DrawFrame(DeviceContext& dc, const QRect& rect, ColorRef light,
                                 ColorRef dark, int border_style, int width) {
  auto frame = [&](const QRect& r) {
    // A pen is centred on its line, so insetting by half the width keeps a thick frame inside
    // `rect`: width 3 insets by 1.
    const int inset = width / 2;
    const int left = r.left() + inset, top = r.top() + inset;
    const int right = r.right() - inset, bottom = r.bottom() - inset;
    dc.SetPen(border_style, width, light);
    dc.Line(QPoint(left, bottom), QPoint(left, top));
    dc.Line(QPoint(left, top), QPoint(right, top));
    dc.SetPen(border_style, width, dark);
    dc.Line(QPoint(right, top), QPoint(right, bottom));
    dc.Line(QPoint(right, bottom), QPoint(left, bottom));
  };
  frame(rect);
  // The double style adds a second frame inset by twice the width on each side.
  if (border_style == 6)
    frame(rect.adjusted(2 * width, 2 * width, -2 * width, -2 * width));
}

}  // namespace zizo
