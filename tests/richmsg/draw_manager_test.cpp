// The drawing layer on QImage targets: gradient bands, split points, the palette of the pixel
// effects, the message-box background, image styles, shadows, frames and pen styles.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <iostream>

#include "richmsg/gdi/velo_draw_manager.h"

namespace zizo {
namespace {

// An RGB32 image of one colour, white unless told otherwise, used as the drawing target.
QImage Canvas(int w, int h, QColor fill = Qt::white) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(fill);
  return image;
}

// Reads a pixel back as a ColorRef so it compares directly with Rgb values.
ColorRef At(const QImage& image, int x, int y) {
  return FromQColor(image.pixelColor(x, y));
}

// With black as the start, each channel of a band is just the end channel scaled, so the expected
// colours need no subtraction.
const ColorRef kA = Rgb(0, 0, 0), kB = Rgb(255, 128, 64);

// 640 pixels in 64 bands gives 10 pixels a band; with a black start, band k is each end channel
// times k shifted right by 6, so band 32 is Rgb(127, 64, 32).
TEST(FillEffectTest, GradientHasSixtyFourBands) {
  QImage image = Canvas(640, 10);
  DeviceContext dc(&image);
  CVeloDrawManager::FillGradient(dc, QRect(0, 0, 640, 10), kA, kB, true);
  for (int k = 0; k < 64; ++k) {
    const ColorRef expected = Rgb((255 * k) >> 6, (128 * k) >> 6, (64 * k) >> 6);
    EXPECT_EQ(At(image, k * 10, 5), expected) << "band " << k << " starts at " << k * 10;
    EXPECT_EQ(At(image, k * 10 + 9, 5), expected) << "band " << k << " ends at " << k * 10 + 9;
  }
  // The last band is Rgb(251, 126, 63), so kB itself is never reached.
  EXPECT_EQ(At(image, 639, 0), Rgb(255 * 63 / 64, 128 * 63 / 64, 64 * 63 / 64))
      << "the last band is 63/64 of the way";
}

TEST(FillEffectTest, NarrowRectangleSkipsEmptyBands) {
  // Red shows through wherever no band paints, so a skipped pixel fails the comparison.
  QImage image = Canvas(20, 4, Qt::red);
  DeviceContext dc(&image);
  CVeloDrawManager::FillGradient(dc, QRect(0, 0, 20, 4), kA, kB, true);
  // 20 pixels: band k covers (k*20)>>6 .. ((k+1)*20)>>6; pixel x takes the last band reaching it.
  for (int x = 0; x < 20; ++x) {
    // At 20 pixels many bands round to an empty span: bands 0 to 2 all span 0 to 0, so pixel 0 is
    // first covered by band 3, since (3 * 20) >> 6 = 0 and (4 * 20) >> 6 = 1.
    int band = -1;
    for (int k = 0; k < 64; ++k) {
      if (((k * 20) >> 6) <= x && x < (((k + 1) * 20) >> 6))
        band = k;
    }
    ASSERT_GE(band, 0);
    EXPECT_EQ(At(image, x, 0), Rgb((255 * band) >> 6, (128 * band) >> 6, (64 * band) >> 6)) << x;
  }
  // Band 63 spans (63 * 20) >> 6 = 19 up to 20, so the last pixel still gets the 63/64 colour.
  EXPECT_EQ(At(image, 19, 0), Rgb((255 * 63) >> 6, (128 * 63) >> 6, (64 * 63) >> 6));
}

// On 129 pixels the halves split at 129 / 2 = 64; there the centre gradients restart from the end
// colour and the three-colour ones from the middle colour.
TEST(FillEffectTest, CentreAndThreeColourGradientsSplitAtTheMiddle) {
  const ColorRef mid = Rgb(0, 200, 0);
  struct Case {
    int effect;
    bool horizontal;
    ColorRef first_start, second_start;
  } cases[] = {{kEffectHCGradient, true, kA, kB},
               {kEffectVCGradient, false, kA, kB},
               {kEffect3HGradient, true, kA, mid},
               {kEffect3VGradient, false, kA, mid}};
  for (const Case& c : cases) {
    QImage image = Canvas(129, 129);
    DeviceContext dc(&image);
    // A fresh canvas and manager for each case, so no case sees another's drawing.
    CVeloDrawManager manager;
    manager.FillEffect(dc, c.effect, QRect(0, 0, 129, 129), kA, mid, kB, 0);
    // Samples along the gradient's axis, 3 pixels in from the edge across it.
    auto at = [&](int along) { return c.horizontal ? At(image, along, 3) : At(image, 3, along); };
    EXPECT_EQ(at(0), c.first_start) << c.effect;
    EXPECT_EQ(at(64), c.second_start) << c.effect << ": the second half starts at 129 / 2";
  }
}

// The pixel effects draw through a 256-entry palette that runs from the end colour at index 0
// through the middle colour to the start colour at 255.
TEST(FillEffectTest, PixelEffectPalette) {
  QImage image = Canvas(50, 50);
  DeviceContext dc(&image);
  CVeloDrawManager manager;
  const ColorRef start = Rgb(200, 100, 0), mid = Rgb(10, 20, 30), end = Rgb(0, 60, 250);
  manager.FillEffect(dc, kEffectNoise, QRect(0, 0, 50, 50), start, mid, end, 0);
  const auto& palette = const_cast<CKaXDib&>(manager.Dib()).Palette();
  EXPECT_EQ(palette[0], end);
  // Index 128 is 127 parts mid to 1 part start: red (1270 + 200) / 128 = 11, green 2640 / 128 =
  // 20, blue 3810 / 128 = 29.
  EXPECT_EQ(palette[128], Rgb((127 * 10 + 200) / 128, (127 * 20 + 100) / 128, (127 * 30 + 0) / 128))
      << "just past the mid colour";
  EXPECT_EQ(palette[255], start);
  // Index 64 is half end and half mid: Rgb(640 / 128, 5120 / 128, 17920 / 128) = Rgb(5, 40, 140).
  EXPECT_EQ(palette[64],
            Rgb((64 * 0 + 64 * 10) / 128, (64 * 60 + 64 * 20) / 128, (64 * 250 + 64 * 30) / 128));
  // A 50-pixel row takes 52 bytes, the next multiple of 4 above 50.
  EXPECT_EQ(manager.Dib().Stride(), 52) << "rows rounded to 4 bytes";
}

TEST(FillEffectTest, MessageBoxBackgroundIsPeachAtTheEdgesAndOrangeAcross) {
  QImage image = Canvas(400, 150);
  DeviceContext dc(&image);
  CVeloDrawManager manager;
  manager.SetRandom([] { return 0; });  // no noise
  const ColorRef peach = Rgb(253, 223, 179), orange = Rgb(251, 203, 132);
  manager.FillEffect(dc, kEffectVBump, QRect(0, 0, 400, 150), peach, orange, peach, 0);
  EXPECT_EQ(At(image, 0, 75), peach) << "first column: index 255, the start colour";
  // The middle column maps to palette index 128, 127 parts orange to 1 part peach: (127 * 251 +
  // 253) / 128 = 251, 26004 / 128 = 203, 16943 / 128 = 132, the orange itself.
  EXPECT_EQ(At(image, 200, 75),
            Rgb((127 * 251 + 253) / 128, (127 * 203 + 223) / 128, (127 * 132 + 179) / 128));
  // Column x and column 399 - x differ by at most 2 in green, so the bump is mirrored about the
  // centre.
  for (int x = 0; x < 400; ++x) {
    const QColor left = image.pixelColor(x, 10), right = image.pixelColor(399 - x, 10);
    EXPECT_LE(std::abs(left.green() - right.green()), 2) << "symmetric, column " << x;
  }
  int orange_columns = 0;
  // Closer to the orange than to the peach (green 213 lies half way between 203 and 223).
  for (int x = 0; x < 400; ++x)
    orange_columns += image.pixelColor(x, 75).green() <= 213;
  // More than 300 of the 400 columns, so the peach is kept to narrow edges.
  EXPECT_GT(orange_columns, 300) << "orange over most of the width";
  // ZIZO_SCREENSHOT_DIR comes from the build; the image is written there for people to inspect.
  QDir().mkpath(ZIZO_SCREENSHOT_DIR);
  image.save(QStringLiteral(ZIZO_SCREENSHOT_DIR "/message_background.png"));
}

// Alpha 0 passes through every filter unchanged; grey weights the channels 0.299, 0.587 and 0.114,
// giving 59.8 + 58.7 + 5.7 = 124 on all three.
TEST(ImageStyleTest, PerPixelFilters) {
  const QRgb pixel = qRgba(200, 100, 50, 0);
  const ColorRef single = Rgb(1, 2, 3);
  struct Case {
    int style;
    QRgb expected;
  } cases[] = {
      {kStyleGrey, qRgba(static_cast<int>(0.587 * 100 + 0.299 * 200 + 0.114 * 50),
                         static_cast<int>(0.587 * 100 + 0.299 * 200 + 0.114 * 50),
                         static_cast<int>(0.587 * 100 + 0.299 * 200 + 0.114 * 50), 0)},
      {kStyleDark, qRgba(150, 75, 37, 0)},
      {kStyleLight, qRgba(250, 125, 62, 0)},
      {kStyleSingleColour, qRgba(1, 2, 3, 0)},
      {kStyleInverted, qRgba(55, 155, 205, 0)},
  };
  // The other expected values fit dark as three quarters (50 gives 37), light as five quarters (50
  // gives 62) and inverted as 255 minus each channel.
  for (const Case& c : cases) {
    EXPECT_EQ(CVeloDrawManager::FilterPixel(pixel, c.style, single), c.expected) << c.style;
  }
  // 240 * 5 / 4 = 300 is held to 255 rather than wrapping.
  EXPECT_EQ(qRed(CVeloDrawManager::FilterPixel(qRgb(240, 0, 0), kStyleLight, 0)), 255) << "capped";
}

// Magenta is named as the mask colour, so those pixels leave the target as it was and every other
// pixel is copied.
TEST(ImageStyleTest, MaskColourIsTransparentAndAlphaBlends) {
  QImage target = Canvas(4, 1, QColor(10, 20, 30));
  DeviceContext dc(&target);
  QImage opaque(4, 1, QImage::Format_RGB32);
  opaque.setPixelColor(0, 0, QColor(255, 0, 255));  // mask colour
  opaque.setPixelColor(1, 0, QColor(100, 150, 200));
  opaque.setPixelColor(2, 0, QColor(255, 0, 255));
  opaque.setPixelColor(3, 0, QColor(0, 0, 0));
  CVeloDrawManager manager;
  BitmapDrawOptions options;
  options.mask_enabled = true;
  options.mask_colour = Rgb(255, 0, 255);
  manager.DrawBitmap(dc, 0, 0, 4, 1, opaque, options);
  EXPECT_EQ(target.pixelColor(0, 0), QColor(10, 20, 30)) << "mask colour leaves the background";
  EXPECT_EQ(target.pixelColor(1, 0), QColor(100, 150, 200));
  EXPECT_EQ(target.pixelColor(3, 0), QColor(0, 0, 0));

  QImage half(1, 1, QImage::Format_ARGB32);
  // Alpha 128 over black gives about 200 * 128 / 255 = 100; the tolerance of 2 covers rounding.
  half.setPixel(0, 0, qRgba(200, 200, 200, 128));
  QImage back = Canvas(1, 1, QColor(0, 0, 0));
  DeviceContext dc2(&back);
  manager.DrawBitmap(dc2, 0, 0, 1, 1, half, BitmapDrawOptions{});
  EXPECT_NEAR(back.pixelColor(0, 0).red(), 100, 2) << "alpha blended";
}

// The picture goes at (1, 1) and its hard shadow 3 pixels down and right, at (4, 4).
TEST(ImageStyleTest, HardShadowMultipliesAndOtherStyleShifts) {
  QImage target = Canvas(10, 10, QColor(200, 200, 200));
  DeviceContext dc(&target);
  QImage dot(2, 2, QImage::Format_RGB32);
  dot.fill(QColor(0, 0, 255));
  CVeloDrawManager manager;
  BitmapDrawOptions options;
  options.style = kStyleHardShadow;
  options.shadow_dx = 3;
  options.shadow_dy = 3;
  options.single_colour = Rgb(128, 128, 128);
  manager.DrawBitmap(dc, 1, 1, 2, 2, dot, options);
  EXPECT_EQ(target.pixelColor(1, 1), QColor(0, 0, 255));
  // Shadow colour 128 turns background 200 into 200 * 127 / 255 = 99 on each channel.
  EXPECT_EQ(target.pixelColor(4, 4).red(), static_cast<int>(200 * (127 / 255.0)))
      << "background x (255 - shadow) / 255";
  // Pixel (8, 8) is beyond both the picture (1 to 2) and the shadow (4 to 5), so the background
  // stays.
  EXPECT_EQ(target.pixelColor(8, 8), QColor(200, 200, 200));

  QImage moved = Canvas(10, 10, QColor(200, 200, 200));
  DeviceContext dc2(&moved);
  BitmapDrawOptions hot;
  // With the shadow style in other_style instead of style, the picture itself moves by the shadow
  // offset and no shadow is drawn.
  hot.other_style = kStyleHardShadow;
  hot.shadow_dx = 3;
  hot.shadow_dy = 3;
  manager.DrawBitmap(dc2, 1, 1, 2, 2, dot, hot);
  EXPECT_EQ(moved.pixelColor(1, 1), QColor(200, 200, 200));
  EXPECT_EQ(moved.pixelColor(4, 4), QColor(0, 0, 255)) << "drawn where the shadow would be";
}

// A picture scaled far beyond the target is styled only where it can reach the target, shadow
// and blur included: every target pixel is as if all of it were styled.
TEST(ImageStyleTest, PictureLargerThanTheTargetIsStyledOnlyWhereItShows) {
  // Every third diagonal is transparent, giving the shadow and the blur edges to work on.
  QImage picture(6, 6, QImage::Format_ARGB32);
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 6; ++y)
      picture.setPixelColor(x, y, (x + y) % 3 == 0 ? QColor(0, 0, 0, 0) : QColor(30 * x, 200, 40));
  // Soft shadow and grey with a 5 x 5 blur, so pixels near the window's edges depend on picture
  // pixels outside it.
  BitmapDrawOptions options;
  options.style = kStyleSoftShadow | kStyleGrey;
  options.blur_width = options.blur_height = 5;
  CVeloDrawManager manager;
  // The same drawing on a large canvas, and on a small one that shows a window of it.
  QImage whole = Canvas(240, 240, QColor(200, 180, 160));
  DeviceContext whole_dc(&whole);
  manager.DrawBitmap(whole_dc, 0, 0, 240, 240, picture, options);
  QImage window = Canvas(30, 20, QColor(200, 180, 160));
  DeviceContext window_dc(&window);
  // Drawing at (-95, -118) puts the whole canvas's pixel (95, 118) at the window's origin, while
  // the 6 x 6 picture still scales to 240 x 240.
  manager.DrawBitmap(window_dc, -95, -118, 240, 240, picture, options);
  EXPECT_EQ(window, whole.copy(95, 118, 30, 20));
}

// White in the mask leaves the target as it was; black lets the colour image through.
TEST(ImageStyleTest, IconsUseTheirMaskAndImageListsCutTheirCell) {
  IconImage icon{QImage(4, 4, QImage::Format_RGB32), QImage(4, 4, QImage::Format_RGB32)};
  icon.colour.fill(QColor(0, 128, 0));
  icon.mask.fill(Qt::black);
  icon.mask.setPixelColor(0, 0, Qt::white);  // one transparent corner
  QImage target = Canvas(8, 8, QColor(50, 50, 50));
  DeviceContext dc(&target);
  CVeloDrawManager manager;
  // Scaled up twice, the one white mask pixel covers (0, 0) to (1, 1).
  manager.DrawIcon(dc, 0, 0, 8, 8, icon, BitmapDrawOptions{});  // scaled to 8 x 8
  EXPECT_EQ(target.pixelColor(0, 0), QColor(50, 50, 50));
  EXPECT_EQ(target.pixelColor(5, 5), QColor(0, 128, 0));
  BitmapDrawOptions single;
  single.style = kStyleSingleColour;
  manager.DrawIcon(dc, 0, 0, 8, 8, icon, single);
  EXPECT_EQ(target.pixelColor(5, 5), QColor(255, 255, 255)) << "the mask's shape in white";

  // Three 4 x 4 cells side by side; only cell 1, x 4 to 7, is blue.
  QImage strip(12, 4, QImage::Format_RGB32);
  strip.fill(Qt::red);
  for (int x = 4; x < 8; ++x)
    for (int y = 0; y < 4; ++y)
      strip.setPixelColor(x, y, Qt::blue);
  QImage cell = Canvas(4, 4);
  DeviceContext dc2(&cell);
  manager.DrawImageListCell(dc2, 0, 0, strip, QSize(4, 4), 1, BitmapDrawOptions{});
  EXPECT_EQ(cell.pixelColor(2, 2), QColor(Qt::blue));
}

TEST(DeviceContextTest, DisabledTextIsEmbossed) {
  QImage image = Canvas(80, 30, QColor(200, 200, 200));
  DeviceContext dc(&image);
  dc.DrawDisabledText(5, 5, QStringLiteral("Off"));
  // The test only asks that a near-white pixel and a darker one both appear somewhere, not where.
  bool white = false, grey = false;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) {
      white = white || image.pixelColor(x, y).red() > 230;  // the light copy
      grey = grey || image.pixelColor(x, y).red() < 150;    // the grey text over it
    }
  EXPECT_TRUE(white && grey);
}

TEST(FrameTest, LightTopLeftDarkBottomRightAndDouble) {
  QImage image = Canvas(40, 40);
  DeviceContext dc(&image);
  const ColorRef light = Rgb(255, 0, 0), dark = Rgb(0, 0, 255);
  // Style 6 with width 2 gives two frames: the outer fills 0 to 1 and 38 to 39, and the inner
  // starts 4 pixels in, at 4 to 5 and 34 to 35.
  CVeloDrawManager::DrawFrame(dc, QRect(0, 0, 40, 40), light, dark, 6, 2);
  EXPECT_EQ(At(image, 1, 20), light);
  EXPECT_EQ(At(image, 20, 1), light);
  EXPECT_EQ(At(image, 38, 20), dark);
  EXPECT_EQ(At(image, 20, 38), dark);
  EXPECT_EQ(At(image, 5, 20), light) << "the second frame, inset by 2 x width";
  EXPECT_EQ(At(image, 34, 20), dark);
  // The centre is never painted, so it keeps the white canvas.
  EXPECT_EQ(At(image, 20, 20), Rgb(255, 255, 255));
}

TEST(LineTest, PenStylesAndDoubleLines) {
  // Only 2 to 5 choose dashes or dots; 1 and 6 are both solid, and 6 draws two lines instead of
  // one.
  EXPECT_EQ(PenStyleForBorder(2), Qt::DashLine);
  EXPECT_EQ(PenStyleForBorder(3), Qt::DotLine);
  EXPECT_EQ(PenStyleForBorder(4), Qt::DashDotLine);
  EXPECT_EQ(PenStyleForBorder(5), Qt::DashDotDotLine);
  EXPECT_EQ(PenStyleForBorder(1), Qt::SolidLine);
  EXPECT_EQ(PenStyleForBorder(6), Qt::SolidLine);
  QImage image = Canvas(60, 20);
  DeviceContext dc(&image);
  // Width 1 with style 6: the first line is at y 5, the second 2 x 1 = 2 below at y 7, and y 6 is
  // left white.
  CVeloDrawManager::DrawLine(dc, QPoint(0, 5), QPoint(59, 5), Rgb(0, 0, 0), 1, 6);
  EXPECT_EQ(At(image, 30, 5), Rgb(0, 0, 0));
  EXPECT_EQ(At(image, 30, 7), Rgb(0, 0, 0)) << "the second line 2 x width further down";
  EXPECT_EQ(At(image, 30, 6), Rgb(255, 255, 255));
  QImage dotted = Canvas(60, 3);
  DeviceContext dc2(&dotted);
  // Style 3 is dotted, so some of the 60 pixels along the line stay white.
  CVeloDrawManager::DrawLine(dc2, QPoint(0, 1), QPoint(59, 1), Rgb(0, 0, 0), 1, 3);
  int gaps = 0;
  for (int x = 0; x < 60; ++x)
    gaps += dotted.pixelColor(x, 1) == Qt::white;
  EXPECT_GT(gaps, 10) << "a dotted line has gaps";
}

TEST(DeviceContextTest, RasterOperationsAndTextMetrics) {
  QImage image = Canvas(2, 1, QColor(0xF0, 0x0F, 0xFF));
  DeviceContext dc(&image);
  QImage source(2, 1, QImage::Format_RGB32);
  source.fill(QColor(0x3C, 0x3C, 0x0F));
  // SrcAnd: F0 & 3C = 30, 0F & 3C = 0C, FF & 0F = 0F; SrcInvert is exclusive or: F0 ^ 3C = CC, 0F
  // ^ 3C = 33, FF ^ 0F = F0.
  dc.BitBlt(0, 0, 1, 1, source, 0, 0, RasterOp::SrcAnd);
  dc.BitBlt(1, 0, 1, 1, source, 0, 0, RasterOp::SrcInvert);
  EXPECT_EQ(image.pixelColor(0, 0), QColor(0x30, 0x0C, 0x0F));
  EXPECT_EQ(image.pixelColor(1, 0), QColor(0xCC, 0x33, 0xF0));
  LogFont cell;
  // The selected font must fit the 16-pixel height: its metrics height is at most 16 and equals
  // ascent plus descent.
  cell.height = 16;
  dc.SelectFont(cell);
  EXPECT_LE(dc.Metrics().height, 16);
  EXPECT_EQ(dc.Metrics().height, dc.Metrics().ascent + dc.Metrics().descent);
  // 96 pixels per logical inch vertically.
  EXPECT_EQ(DeviceContext::kLogPixelsY, 96);
}

// Every effect and style on one sheet, for people to look at.
TEST(DrawingSheet, RendersEveryEffectAndStyle) {
  // Four columns of 170 by four rows of 100 hold effects 0 to 15; the extra 90 pixels below hold
  // the image styles and a frame.
  QImage sheet = Canvas(4 * 170, 4 * 100 + 90);
  DeviceContext dc(&sheet);
  CVeloDrawManager manager;
  const ColorRef start = Rgb(253, 223, 179), mid = Rgb(238, 134, 42), end = Rgb(196, 85, 22);
  for (int effect = 0; effect <= 15; ++effect) {
    // Each effect fills a 160 x 90 cell inset 5 pixels in its slot.
    const QRect cell((effect % 4) * 170 + 5, (effect / 4) * 100 + 5, 160, 90);
    manager.FillEffect(dc, effect, cell, start, mid, end, effect >= 7 ? 5 : 0);
  }
  // A magenta background, which is the mask colour, with a green circle drawn on it.
  QImage icon(32, 32, QImage::Format_RGB32);
  icon.fill(QColor(255, 0, 255));
  QPainter p(&icon);
  p.setBrush(QColor(46, 158, 62));
  p.setPen(Qt::NoPen);
  p.drawEllipse(4, 4, 24, 24);
  // The painter is ended before the icon is drawn from.
  p.end();
  const int styles[] = {0,
                        kStyleGrey,
                        kStyleDark,
                        kStyleLight,
                        kStyleSingleColour,
                        kStyleHardShadow,
                        kStyleSoftShadow};
  // Styles go 60 pixels apart from x 10, and the frame goes after the last of them.
  int x = 10;
  for (int style : styles) {
    BitmapDrawOptions options;
    options.style = style;
    options.mask_enabled = true;
    options.mask_colour = Rgb(255, 0, 255);
    options.shadow_dx = options.shadow_dy = 4;
    manager.DrawBitmap(dc, x, 4 * 100 + 20, 32, 32, icon, options);
    x += 60;
  }
  CVeloDrawManager::DrawFrame(dc, QRect(x, 4 * 100 + 15, 60, 50), Rgb(255, 255, 255),
                              Rgb(96, 96, 96), 6, 2);
  QDir().mkpath(ZIZO_SCREENSHOT_DIR);
  // The save is asserted, so a folder that cannot be written fails the test.
  ASSERT_TRUE(sheet.save(QStringLiteral(ZIZO_SCREENSHOT_DIR "/drawing_sheet.png")));
  // Prints the path so the sheet can be found from the test output.
  std::cout << "[ screens  ] " ZIZO_SCREENSHOT_DIR "/drawing_sheet.png\n";
}

}  // namespace
}  // namespace zizo
