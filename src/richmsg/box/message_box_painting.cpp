// Painting the message box: the background and its bands, the separators, and the three text
// areas over them, kept between paints while nothing they show has changed.
#include <QPaintEvent>
#include <QPainter>

#include "richmsg/box/message_box_metrics.h"
#include "richmsg/box/rich_message_box.h"
#include "richmsg/gdi/velo_draw_manager.h"
#include "richmsg/html/velo_html_drawer.h"

namespace zizo {

using namespace message_box;

namespace {

// A separator's line from `from` to `to` at `y`: etched (1), black (2) or white (3).
void DrawSeparatorLine(DeviceContext& dc, int separator, int from, int to, int y) {
  // An empty or inverted span draws nothing; the centred-text case gives one when the text nearly
  // fills the width.
  if (to <= from)
    return;
  // The etched edge takes two pixel rows, the solid lines one.
  if (separator == 1)
    dc.DrawEtchedEdge(QRect(from, y, to - from, 2));
  if (separator == 2)
    dc.FillSolidRect(QRect(from, y, to - from, 1), Rgb(0, 0, 0));
  if (separator == 3)
    dc.FillSolidRect(QRect(from, y, to - from, 1), Rgb(255, 255, 255));
}

}  // namespace

// Aligned left (0) or right (1), the text shortens the line on that side by its width plus 5;
// centred (2), it splits the line in two around the text. Any other alignment leaves x at -1, so
// no text is drawn and the full line is.
void CVeloMessageBoxTemplate::DrawSeparator(DeviceContext& dc, const AreaStyle& area, int y) {
  if (area.separator == 0 && area.separator_text.isEmpty())
    return;
  int left = 5, right = width() - 5;
  const QString& text = area.separator_text;
  if (!text.isEmpty()) {
    const QFontMetrics m(font());
    const int w = m.horizontalAdvance(text), h = m.height();
    int x = -1;
    if (area.separator_align == 0) {
      x = left;
      left += w + 5;
    } else if (area.separator_align == 1) {
      x = right - w;
      right -= w + 5;
    } else if (area.separator_align == 2) {
      x = (width() - w) / 2;
    }
    if (x >= 0) {
      LogFont f;
      f.height = -std::max(9, QFontInfo(font()).pixelSize());  // the message font's size
      f.face = font().family();
      dc.SelectFont(f);
      // Lifting the text by half its height centres it on the line at y.
      dc.DrawDisabledText(x, y - h / 2, text);
    }
    if (area.separator_align == 2) {
      // Example: width 300 and text 60 wide give x 120, so the lines run from 5 to 115 and from
      // 185 to 295.
      DrawSeparatorLine(dc, area.separator, left, x - 5, y);
      DrawSeparatorLine(dc, area.separator, x + w + 5, right, y);
      return;
    }
  }
  DrawSeparatorLine(dc, area.separator, left, right, y);
}

// The whole surface is filled first, with the background effect or the button-face colour, then
// the header, control and more-information bands are laid over it; an area whose fill_effect is
// negative keeps what lies under it.
void CVeloMessageBoxTemplate::DrawBackground(DeviceContext& dc) {
  CVeloDrawManager manager;
  auto fill = [&](const AreaStyle& area, const QRect& band) {
    if (area.fill_effect >= 0 && !band.isEmpty()) {
      manager.FillEffect(dc, area.fill_effect, band, area.start, area.mid, area.end, 0);
    }
  };
  const AreaStyle& background = params_.background_area;
  if (background.fill_effect >= 0) {
    fill(background, dc.Image().rect());
  } else {
    dc.FillSolidRect(dc.Image().rect(), ButtonFace());
  }
  if (header_height_ > 0) {
    fill(params_.header_area, QRect(0, 0, width(), header_height_));
    DrawSeparator(dc, params_.header_area, header_height_);
  }
  // The control band starts below header and message, so its separator runs between the message
  // and the buttons.
  const int control_top = header_height_ + message_height_;
  fill(params_.control_area, QRect(0, control_top, width(), control_height_));
  DrawSeparator(dc, params_.control_area, control_top);
  if (more_height_ > 0) {
    const int more_top = control_top + control_height_;
    // While the box is collapsed, more_top equals the image height, so the band is empty and fill
    // skips it.
    fill(params_.more_info_area, QRect(0, more_top, width(), dc.Image().height() - more_top));
    DrawSeparator(dc, params_.more_info_area, more_top);
  }
}

void CVeloMessageBoxTemplate::paintEvent(QPaintEvent*) {
  // The box is laid out and drawn again only when what it shows has changed: its size, the
  // hovered link of an area, or the more-information area shown or hidden.
  const PaintKey key{size(), header_->HoveredLink(), message_->HoveredLink(), more_->HoveredLink(),
                     expanded_};
  // painted_ is null until the first paint, which forces the first render.
  if (painted_.isNull() || !(key == painted_key_)) {
    painted_ = Paint();
    painted_key_ = key;
  }
  // Every paint, cached or not, draws the whole image at the origin.
  QPainter(this).drawImage(0, 0, painted_);
}

// Background first, so the text areas drawn after it lie on top. Each area's rectangle is its band
// inset by kTextMargin on every side; the more area is inset only at the top and sides.
QImage CVeloMessageBoxTemplate::Paint() {
  QImage surface(size(), QImage::Format_RGB32);
  DeviceContext dc(&surface);
  DrawBackground(dc);
  // A header band without text still shows its fill and separator from DrawBackground.
  if (header_height_ > 0 && !params_.header_text.isEmpty()) {
    header_->Draw(dc, QRect(kTextMargin, kTextMargin, width() - 2 * kTextMargin,
                            header_height_ - 2 * kTextMargin));
  }
  if (!message_markup_.isEmpty()) {
    message_->Draw(dc, QRect(kTextMargin, header_height_ + kTextMargin, width() - 2 * kTextMargin,
                             message_height_ - 2 * kTextMargin));
  }
  // The more area is placed from the bottom, since the expanded box ends with it.
  if (expanded_) {
    more_->Draw(dc, QRect(kTextMargin, height() - more_height_ + kTextMargin,
                          width() - 2 * kTextMargin, more_height_ - kTextMargin));
  }
  return surface;
}

}  // namespace zizo
