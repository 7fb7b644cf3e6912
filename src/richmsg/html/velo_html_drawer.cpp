// Lays out and paints the markup of the message box.
#include "richmsg/html/velo_html_drawer.h"

#include <QDesktopServices>
#include <QDir>
#include <QHash>
#include <QUrl>
#include <algorithm>

#include "richmsg/html/html_table_layout.h"
#include "richmsg/html/html_tables.h"

namespace zizo {

namespace {

// The program's own strings, by their numbers.
QString ProgramString(int id, const QString&) {
  // An unknown number gives an empty string, and the library argument is ignored.
  static const QHash<int, QString> kStrings = {
      {57344, QStringLiteral("Brenlow pptm Repair")},
      {57345, QStringLiteral("Brenlow pptm Repair")},
      {124, QStringLiteral("Standard")},
      {32773, QStringLiteral("Select corrupt pptm file(s)\nSelect file(s)")},
      {32774, QStringLiteral("Remove pptm file(s) from the list\nRemove file(s)")},
      {32775, QStringLiteral("Repair corrupt pptm file(s)\nRepair file(s)")},
      {32785, QStringLiteral("About Brenlow pptm Repair\nAbout")},
      {32788, QStringLiteral("Help for Brenlow pptm Repair\nHelp")},
      {32802, QStringLiteral("Browse path to save repaired pptm file(s)\nBrowse folder")},
      {32804, QStringLiteral("Save repaired pptm file(s)\nSave file(s)")},
      {32806, QStringLiteral("Visit Software WebPage")},
  };
  return kStrings.value(id);
}

// Compiled-in artwork whose file name carries the number ("bitmap_316.png", "button_337_save.png").
QImage ProgramImage(int id, const QString&) {
  // A number matches a file stem that ends in "_N" or contains "_N_". For 337,
  // "button_337_save.png" matches, but a stem "bitmap_3370" does not. The first listed match is
  // returned.
  const QString number = QStringLiteral("_%1").arg(id);
  for (const QString& name : QDir(QStringLiteral(":/artwork")).entryList()) {
    const QString stem = name.section(QLatin1Char('.'), 0, 0);
    if (stem.endsWith(number) || stem.contains(number + QLatin1Char('_'))) {
      return QImage(QStringLiteral(":/artwork/") + name);
    }
  }
  return {};
}

}  // namespace

LogFont FontOfStyle(const HtmlStyle& s) {
  LogFont f;
  f.height = s.size;
  f.weight = s.weight;
  f.italic = s.italic;
  f.underline = s.underline;
  f.strikeout = s.strikeout;
  f.face = s.face;
  return f;
}

CVeloHtmlDrawer::CVeloHtmlDrawer()
    : sheet_(ParseStyleSheet(DefaultStyleSheet())), strings_(ProgramString), images_(ProgramImage) {
  opener_ = [](const QString& target) {
    // 42 counts as success and 31 as failure, under the header's rule that a result above 32 is
    // success.
    return QDesktopServices::openUrl(QUrl::fromUserInput(target)) ? 42 : 31;
  };
}

void CVeloHtmlDrawer::ApplyRule(const QString& selector, HtmlStyle& style,
                                DeviceContext& dc) const {
  // A selector with no rule leaves the style and the selected font untouched.
  auto rule = sheet_.find(selector);
  if (rule == sheet_.end())
    return;
  // The style's own font is selected first, so "ex" and "em" in the rule are measured against that
  // font and not against the previous one.
  dc.SelectFont(FontOfStyle(style));
  LengthContext context{dc.TextExtent(QStringLiteral("x")).width(), dc.Metrics().height};
  ApplyDeclarations(rule.value(), style, context);
}

// Transform 1 makes text upper case and 2 lower case. 3 raises only ASCII a-z at the start or
// after a space, so "hi wide-world" becomes "Hi Wide-world". Any other value leaves the text
// unchanged.
QString CVeloHtmlDrawer::Transform(const QString& text, int transform) {
  switch (transform) {
    case 1:
      return text.toUpper();
    case 2:
      return text.toLower();
    case 3: {
      QString out = text;
      for (int i = 0; i < out.size(); ++i) {
        if ((i == 0 || out[i - 1] == QLatin1Char(' ')) && out[i] >= QLatin1Char('a') &&
            out[i] <= QLatin1Char('z')) {
          out[i] = out[i].toUpper();
        }
      }
      return out;
    }
    default:
      return text;
  }
}

QSize CVeloHtmlDrawer::Measure(DeviceContext& dc, const QString& markup) {
  // Entities are replaced before line feeds and tabs turn into the "<br>" and "<t>" tags, and all
  // of these become markup that the pass tokenizes.
  QString text = ReplaceEntities(markup);
  text.remove(QLatin1Char('\r'));
  if (translate_line_feeds_) {
    text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    text.replace(QLatin1Char('\t'), QStringLiteral("<t>"));
  } else {
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\t'));
  }
  // Clearing text_ makes a later Draw paint nothing.
  if (text.isEmpty()) {
    text_.clear();
    return QSize(0, 0);
  }
  text_ = text;
  // Draw reuses text_, index_, lines_ and tables_ from this call, so Measure must run before Draw.
  index_ = MarkupIndex(text_);
  lines_.clear();
  RunPass(dc, QRect(0, 0, max_width_, 0), true);
  if (measured_.width() == 0 && measured_.height() == 0) {
    text_.clear();  // nothing to draw, but the box still takes a pixel
    return QSize(1, 1);
  }
  // One pixel is added to each side of the measured size.
  return QSize(measured_.width() + 1, measured_.height() + 1);
}

void CVeloHtmlDrawer::Draw(DeviceContext& dc, const QRect& rect) {
  // Only the draw pass records link areas. LinkAt and TrackCursor see the areas of the last Draw.
  links_.clear();
  if (text_.isEmpty())
    return;
  RunPass(dc, rect, false);
}

void CVeloHtmlDrawer::RunPass(DeviceContext& dc, const QRect& rect, bool measuring) {
  // The cursors restart, so the draw pass reads lines_ and tables_ in the same order the measure
  // pass recorded them.
  line_cursor_ = 0;
  link_counter_ = -1;
  table_cursor_ = 0;
  if (measuring)
    tables_.clear();
  HtmlStyle body;
  ApplyRule(QStringLiteral("body"), body, dc);
  const QSize size = LayoutBlock(dc, 0, static_cast<int>(text_.size()), rect, body, measuring);
  if (measuring) {
    // A line holding rules of a percentage width is widened so that its content and the rules'
    // share of the final width both fit.
    int widest = size.width();
    for (const Line& line : lines_) {
      if (line.percent > 0 && line.percent < 100) {
        // A 300-pixel line whose rules take 25 percent becomes 300*100/75 = 400. A share of 0 or
        // 100 is skipped, which also avoids dividing by zero.
        widest = std::max(widest, line.width * 100 / (100 - line.percent));
      }
    }
    if (max_width_ > 0)
      widest = std::min(widest, max_width_);
    measured_ = QSize(widest, size.height());
  }
}

QSize CVeloHtmlDrawer::LayoutBlock(DeviceContext& dc, int begin, int end, const QRect& rect,
                                   const HtmlStyle& style, bool measuring) {
  // Inline runs and tables follow each other from the top; the width is the widest.
  int y = 0, width = 0, at = begin;
  // An empty span between tables lays out nothing.
  auto inline_run = [&](int to) {
    if (to <= at)
      return;
    const QSize s =
        LayoutInline(dc, text_.mid(at, to - at), rect.adjusted(0, y, 0, 0), style, measuring);
    y += s.height();
    width = std::max(width, s.width());
  };
  // Only top-level tables are handled here. Tables nested inside a cell are laid out by
  // LayoutTable.
  for (const TableSpan& table : TopLevelTables(index_, begin, end)) {
    inline_run(table.start);
    const QSize t = LayoutTable(dc, table, rect.adjusted(0, y, 0, 0), style, measuring);
    y += t.height();
    width = std::max(width, t.width());
    at = table.end;
  }
  inline_run(end);
  return QSize(width, y);
}

namespace {
QHash<quintptr, QImage>& ImageRegistry() {
  static QHash<quintptr, QImage> images;
  return images;
}
}  // namespace

quintptr CVeloHtmlDrawer::RegisterImage(const QImage& image) {
  // Handles start at 0x1001 and grow by one per image. Nothing is ever removed from the registry.
  static quintptr next = 0x1000;
  ImageRegistry().insert(++next, image);
  return next;
}

QImage CVeloHtmlDrawer::ImageForHandle(quintptr handle) {
  return ImageRegistry().value(handle);
}

bool CVeloHtmlDrawer::TrackCursor(QPoint point) {
  // -2 means no link is hovered. redraw_ is called only when the hovered index changes. The return
  // is true only over a link that has a target.
  const int area = LinkAt(point);
  if (area < 0) {
    if (hovered_ != -2) {
      hovered_ = -2;
      if (redraw_)
        redraw_(-2);
    }
    return false;
  }
  if (links_[area].index != hovered_) {
    hovered_ = links_[area].index;
    if (redraw_)
      redraw_(hovered_);
  }
  return !links_[area].target.isEmpty();
}

int CVeloHtmlDrawer::LinkAt(QPoint point) const {
  for (int i = 0; i < links_.size(); ++i) {
    const QRect& r = links_[i].rect;
    // Edges count as inside: a rect at left 10 with width 20 covers x from 10 to 30. When areas
    // overlap, the earliest one wins.
    if (point.x() >= r.left() && point.x() <= r.left() + r.width() && point.y() >= r.top() &&
        point.y() <= r.top() + r.height()) {
      return i;
    }
  }
  return -1;
}

int CVeloHtmlDrawer::FollowLink(int area) const {
  // Out-of-range areas, unknown kinds and a kind-2 link with no message target all give 0.
  if (area < 0 || area >= links_.size())
    return 0;
  const LinkArea& link = links_[area];
  if (link.kind == 1)
    return opener_(link.target);
  if (link.kind == 2 && message_) {
    message_(link.target);
    return 1;
  }
  return 0;
}

QImage CVeloHtmlDrawer::LoadImage(const HtmlToken& tag) const {
  // The attributes are tried in a fixed order: handle, idres, iddll, file. A handle is read with
  // base 0, so "0x1001" and "4097" name the same image. An unreadable handle gives a null image
  // without trying the others.
  if (tag.HasAttribute(QStringLiteral("handle"))) {
    bool ok = false;
    const quintptr handle = tag.Attribute(QStringLiteral("handle")).toULongLong(&ok, 0);
    return ok ? ImageForHandle(handle) : QImage();
  }
  if (tag.HasAttribute(QStringLiteral("idres")) && images_) {
    return images_(tag.Attribute(QStringLiteral("idres")).toInt(), QString());
  }
  if (tag.HasAttribute(QStringLiteral("iddll")) && images_) {
    return images_(tag.Attribute(QStringLiteral("iddll")).toInt(),
                   tag.Attribute(QStringLiteral("srcdll")));
  }
  if (tag.HasAttribute(QStringLiteral("file"))) {
    return QImage(tag.Attribute(QStringLiteral("file")));
  }
  return {};
}

}  // namespace zizo
