// Lays out and paints the small markup language of the message box: a measure pass records
// line boxes and the size, a draw pass paints into a rectangle and records the link areas.
#pragma once

#include <QImage>
#include <QMap>
#include <QRect>
#include <QString>
#include <QVector>
#include <functional>

#include "richmsg/gdi/device_context.h"
#include "richmsg/gdi/velo_draw_manager.h"
#include "richmsg/html/html_style.h"
#include "richmsg/html/html_table_layout.h"
#include "richmsg/html/html_tokenizer.h"

namespace zizo {

// The font a style asks for: its size as the cell height, weight, slants, lines and face.
LogFont FontOfStyle(const HtmlStyle& style);

class CVeloHtmlDrawer {
 public:
  struct LinkArea {
    QRect rect;  // edges inclusive
    int kind;
    int index;
    QString target;
  };

  CVeloHtmlDrawer();

  void SetMaxWidth(int pixels) { max_width_ = pixels; }
  void SetLineFeedTranslation(bool on) { translate_line_feeds_ = on; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  // Called with the new hovered index when it changes (the redraw target).
  void SetRedrawTarget(std::function<void(int index)> redraw) { redraw_ = std::move(redraw); }
  // Opens an address link; returns the shell-style result (> 32 success).
  void SetOpener(std::function<int(const QString&)> opener) { opener_ = std::move(opener); }
  // Receives the target text of "msg" links.
  void SetMessageTarget(std::function<void(const QString&)> message) {
    message_ = std::move(message);
  }

  // Images the markup names by "handle": registered here, process-wide.
  static quintptr RegisterImage(const QImage& image);
  static QImage ImageForHandle(quintptr handle);

  // Resources named by number ("idres", or "iddll" with "srcdll"): strings of the string tag and
  // images. By default strings come from the program's own table and images from the
  // compiled-in artwork (":/artwork/*_<number>*.png").
  void SetStringResolver(std::function<QString(int id, const QString& library)> resolver) {
    strings_ = std::move(resolver);
  }
  void SetImageResolver(std::function<QImage(int id, const QString& library)> resolver) {
    images_ = std::move(resolver);
  }
  // An image named by the attributes of an image tag or a table's "background"; null if none.
  QImage LoadImage(const HtmlToken& tag) const;

  QSize Measure(DeviceContext& dc, const QString& markup);
  void Draw(DeviceContext& dc, const QRect& rect);

  bool TrackCursor(QPoint point);
  int LinkAt(QPoint point) const;
  int FollowLink(int area) const;
  const QVector<LinkArea>& LinkAreas() const { return links_; }
  // Sees every text run a pass places, with its style (for tests and tools).
  void SetRunObserver(std::function<void(const QString&, const HtmlStyle&)> observer) {
    observer_ = std::move(observer);
  }
  int HoveredLink() const { return hovered_; }

  // A table as the measure pass sized it, for the draw pass to place.
  struct TableRecord {
    int columns = 0;
    int rows = 0;
    QVector<int> widths;
    QVector<bool> fixed;
    QVector<int> heights;
    QVector<int> content_heights;  // per cell, in document order
    QSize size;
  };
  const QVector<TableRecord>& Tables() const { return tables_; }
  // The column widths of the last table drawn, after the spare width was shared out.
  const QVector<int>& LastDrawnColumnWidths() const { return last_drawn_widths_; }

 private:
  struct Line {
    int width = 0;
    int ascent = 0;
    int descent = 0;
    int percent = 0;
    int align = 0;
    int spaces = 0;
    bool wrapped = false;
  };
  struct Pass;

  void RunPass(DeviceContext& dc, const QRect& rect, bool measuring);
  // Inline runs and tables of the text's [begin, end) from the top of `rect`; returns the size
  // taken.
  QSize LayoutBlock(DeviceContext& dc, int begin, int end, const QRect& rect,
                    const HtmlStyle& style, bool measuring);
  QSize LayoutInline(DeviceContext& dc, const QString& text, const QRect& rect,
                     const HtmlStyle& style, bool measuring);
  // One "table" element, from "<table" to the matching "</table>".
  QSize LayoutTable(DeviceContext& dc, const TableSpan& table, const QRect& rect,
                    const HtmlStyle& style, bool measuring);
  void ApplyRule(const QString& selector, HtmlStyle& style, DeviceContext& dc) const;
  static QString Transform(const QString& text, int transform);

  QMap<QString, QString> sheet_;
  QVector<TableRecord> tables_;
  QVector<int> last_drawn_widths_;
  CVeloDrawManager draw_manager_;
  int table_cursor_ = 0;
  int line_cursor_ = 0;
  int link_counter_ = -1;
  QString text_;
  MarkupIndex index_;  // the tags of text_, for the tables at every level
  QVector<Line> lines_;
  QVector<LinkArea> links_;
  QSize measured_;
  int max_width_ = 0;
  int tab_size_ = 32;
  bool translate_line_feeds_ = true;
  bool enabled_ = true;
  ColorRef disabled_colour_ = Rgb(128, 128, 128);
  int hovered_ = -2;
  std::function<void(int)> redraw_;
  std::function<int(const QString&)> opener_;
  std::function<void(const QString&)> message_;
  std::function<void(const QString&, const HtmlStyle&)> observer_;
  std::function<QString(int, const QString&)> strings_;
  std::function<QImage(int, const QString&)> images_;
};

}  // namespace zizo
