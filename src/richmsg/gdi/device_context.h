// A device context with the classic semantics over QPainter on a QImage: solid fills, pens with
// border styles, text out at a top-left point in a selected font, background mode and colours,
// text extent and metrics, bit blits with raster operations, disabled (embossed) text and an
// etched edge. Colours are COLORREF values; they are converted here, once.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>

#include "richmsg/gdi/colorref.h"

namespace zizo {

// A font described like a LOGFONT.
struct LogFont {
  int height = -12;  // > 0: cell height in pixels; < 0: character height in pixels
  int weight = 400;  // 700 bold
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  QString face = QStringLiteral("Arial");
};

struct TextMetrics {
  int height;  // tmHeight: ascent + descent
  int ascent;
  int descent;
};

enum class RasterOp { SrcCopy, SrcAnd, SrcPaint, SrcInvert };
enum class BkMode { Transparent, Opaque };

// Pen styles follow border styles: 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot, else solid.
Qt::PenStyle PenStyleForBorder(int border_style);

// Fonts larger than this are drawn at this size.
inline constexpr int kMaxFontPixels = 2000;

// The QFont for a LOGFONT-like description at 96 pixels per inch.
QFont FontFor(const LogFont& font);

class DeviceContext {
 public:
  explicit DeviceContext(QImage* target);

  static constexpr int kLogPixelsY = 96;

  QImage& Image() { return *target_; }
  int Width() const { return target_->width(); }
  int Height() const { return target_->height(); }

  void FillSolidRect(const QRect& rect, ColorRef colour);
  void SetPen(int border_style, int width, ColorRef colour);
  void Line(QPoint from, QPoint to);
  void FrameRect(const QRect& rect, ColorRef colour);

  void SelectFont(const LogFont& font);
  void SetTextColor(ColorRef colour) { text_colour_ = colour; }
  void SetBkColor(ColorRef colour) { bk_colour_ = colour; }
  void SetBkMode(BkMode mode) { bk_mode_ = mode; }
  void TextOut(int x, int y, const QString& text);
  QSize TextExtent(const QString& text) const;
  TextMetrics Metrics() const;

  // Copies `source` (sx, sy, w, h) to (x, y) with a raster operation.
  void BitBlt(int x, int y, int w, int h, const QImage& source, int sx, int sy, RasterOp op);
  void StretchBlt(const QRect& target, const QImage& source, const QRect& from, RasterOp op);

  // Embossed text of a disabled control: a light copy one pixel down-right, the grey on top.
  void DrawDisabledText(int x, int y, const QString& text);
  // An etched edge: a grey rectangle with a white one a pixel below and to the right.
  void DrawEtchedEdge(const QRect& rect);

 private:
  QImage* target_;
  QPen pen_;
  QFont font_;
  ColorRef text_colour_ = 0;
  ColorRef bk_colour_ = Rgb(255, 255, 255);
  BkMode bk_mode_ = BkMode::Opaque;
};

}  // namespace zizo
