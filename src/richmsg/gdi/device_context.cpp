// A device context over QPainter on a QImage.
#include "richmsg/gdi/device_context.h"

#include <QFontMetrics>
#include <algorithm>

namespace zizo {

Qt::PenStyle PenStyleForBorder(int border_style) {
  switch (border_style) {
    case 2:
      return Qt::DashLine;
    case 3:
      return Qt::DotLine;
    case 4:
      return Qt::DashDotLine;
    case 5:
      return Qt::DashDotDotLine;
    default:
      return Qt::SolidLine;
  }
}

// Weights of 700 and up become bold, 600 to 699 demi-bold and anything lower normal, so a weight
// of 300 draws as normal. The height follows the LOGFONT sign rule: negative is the character
// height, positive the cell height, and zero falls back to 12 pixels.
QFont FontFor(const LogFont& font) {
  QFont f(font.face);
  f.setWeight(font.weight >= 700   ? QFont::Bold
              : font.weight >= 600 ? QFont::DemiBold
                                   : QFont::Normal);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  f.setStrikeOut(font.strikeout);
  if (font.height < 0) {
    // A character height of -5000 is drawn at kMaxFontPixels, 2000 pixels.
    f.setPixelSize(std::min(-font.height, kMaxFontPixels));  // character height
  } else if (font.height > 0) {
    // A cell height: the largest pixel size whose ascent + descent fits.
    int pixels = font.height;
    // Counts down from the cell height itself, building metrics at each size. For a height of 20
    // it tries 20, 19 and so on, and keeps the first size whose ascent plus descent fits. If none
    // fits, it ends at 1 pixel.
    for (; pixels > 1; --pixels) {
      f.setPixelSize(pixels);
      QFontMetrics m(f);
      if (m.ascent() + m.descent() <= font.height)
        break;
    }
    f.setPixelSize(pixels);
  } else {
    f.setPixelSize(12);
  }
  return f;
}

// The default LogFont gives 12-pixel Arial until SelectFont is called.
DeviceContext::DeviceContext(QImage* target) : target_(target), font_(FontFor(LogFont{})) {}

void DeviceContext::FillSolidRect(const QRect& rect, ColorRef colour) {
  // Each drawing call opens its own QPainter on the target, so no painter state carries from one
  // call to the next. The pen, font and colours live in the members instead.
  QPainter p(target_);
  p.fillRect(rect, ToQColor(colour));
}

void DeviceContext::SetPen(int border_style, int width, ColorRef colour) {
  // Widths below 1 become 1, and the flat cap keeps the line ends at the given points.
  pen_ = QPen(ToQColor(colour), std::max(1, width), PenStyleForBorder(border_style), Qt::FlatCap);
}

void DeviceContext::Line(QPoint from, QPoint to) {
  QPainter p(target_);
  p.setPen(pen_);
  p.drawLine(from, to);
}

void DeviceContext::FrameRect(const QRect& rect, ColorRef colour) {
  QPainter p(target_);
  p.setPen(QPen(ToQColor(colour), 1));
  // Shrinking by one pixel keeps the 1-pixel outline inside `rect` instead of one pixel past its
  // right and bottom edges.
  p.drawRect(rect.adjusted(0, 0, -1, -1));
}

void DeviceContext::SelectFont(const LogFont& font) {
  font_ = FontFor(font);
}

void DeviceContext::TextOut(int x, int y, const QString& text) {
  QPainter p(target_);
  p.setFont(font_);
  QFontMetrics m(font_);
  if (bk_mode_ == BkMode::Opaque) {
    // The opaque background box is the text extent: the advance width by ascent plus descent.
    p.fillRect(QRect(QPoint(x, y), TextExtent(text)), ToQColor(bk_colour_));
  }
  p.setPen(ToQColor(text_colour_));
  p.drawText(QPoint(x, y + m.ascent()), text);  // (x, y) is the top-left of the text cell
}

QSize DeviceContext::TextExtent(const QString& text) const {
  QFontMetrics m(font_);
  return QSize(m.horizontalAdvance(text), m.ascent() + m.descent());
}

TextMetrics DeviceContext::Metrics() const {
  QFontMetrics m(font_);
  return {m.ascent() + m.descent(), m.ascent(), m.descent()};
}

namespace {

QPainter::CompositionMode ModeOf(RasterOp op) {
  switch (op) {
    case RasterOp::SrcAnd:
      return QPainter::RasterOp_SourceAndDestination;
    case RasterOp::SrcPaint:
      return QPainter::RasterOp_SourceOrDestination;
    case RasterOp::SrcInvert:
      return QPainter::RasterOp_SourceXorDestination;
    case RasterOp::SrcCopy:
      break;
  }
  return QPainter::CompositionMode_Source;
}

}  // namespace

void DeviceContext::BitBlt(int x, int y, int w, int h, const QImage& source, int sx, int sy,
                           RasterOp op) {
  StretchBlt(QRect(x, y, w, h), source, QRect(sx, sy, w, h), op);
}

void DeviceContext::StretchBlt(const QRect& target, const QImage& source, const QRect& from,
                               RasterOp op) {
  QPainter p(target_);
  p.setCompositionMode(ModeOf(op));
  // Raster operations combine colour bits only: the source is taken without its alpha.
  p.drawImage(target, source.convertToFormat(QImage::Format_RGB32), from);
}

void DeviceContext::DrawDisabledText(int x, int y, const QString& text) {
  // Saves the caller's background mode and text colour and draws both passes transparently. It
  // then restores them, so the embossing leaves no state behind.
  const BkMode mode = bk_mode_;
  const ColorRef colour = text_colour_;
  bk_mode_ = BkMode::Transparent;
  text_colour_ = Rgb(255, 255, 255);
  TextOut(x + 1, y + 1, text);
  text_colour_ = Rgb(128, 128, 128);
  TextOut(x, y, text);
  bk_mode_ = mode;
  text_colour_ = colour;
}

void DeviceContext::DrawEtchedEdge(const QRect& rect) {
  QPainter p(target_);
  p.setPen(QColor(255, 255, 255));
  // Both rectangles have the same size: the white one starts one pixel in from the top-left and
  // the grey one at the corner. The grey is drawn last and overlaps the white, offset by a pixel.
  p.drawRect(rect.adjusted(1, 1, -1, -1));
  p.setPen(QColor(128, 128, 128));
  p.drawRect(rect.adjusted(0, 0, -2, -2));
}

}  // namespace zizo
