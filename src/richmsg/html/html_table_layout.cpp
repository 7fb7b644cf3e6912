// Tables of the markup: reading them, and laying them out with the grid algorithm.
#include "richmsg/html/html_table_layout.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "richmsg/gdi/velo_draw_manager.h"
#include "richmsg/html/html_tables.h"
#include "richmsg/html/velo_html_drawer.h"

namespace zizo {

// Walks the text once from left to right, so tags come out sorted by their "<" position;
// FirstTagAt's binary search depends on that order. A "<" with no ">" after it ends the scan, and
// text such as "a << b <i>" yields only the "<i>" tag.
QList<MarkupTag> ScanTags(const QString& text) {
  QList<MarkupTag> tags;
  int at = 0;
  while (at < text.size()) {
    const int open = text.indexOf(QLatin1Char('<'), at);
    if (open < 0)
      break;
    // A doubled "<" is stepped over whole. This is how an escaped less-than sign in plain text
    // avoids being read as the start of a tag.
    if (open + 1 < text.size() && text[open + 1] == QLatin1Char('<')) {
      at = open + 2;
      continue;
    }
    const int close = text.indexOf(QLatin1Char('>'), open + 1);
    if (close < 0)
      break;
    // Only the span from "<" to ">" is tokenized, and its first token decides the tag. When that
    // token is not a tag, the span adds nothing, but scanning still resumes after its ">".
    const QList<HtmlToken> tokens = TokenizeHtml(text.mid(open, close - open + 1));
    if (!tokens.isEmpty() && tokens.first().is_tag) {
      tags.append({open, close + 1, tokens.first().text, tokens.first()});
    }
    at = close + 1;
  }
  return tags;
}

// Pairs "table" and "/table" tags with a stack, so the innermost open table takes the next close.
// A "/table" that arrives while no table is open is ignored. A "table" left open keeps -1 in
// match_.
MarkupIndex::MarkupIndex(const QString& text) : tags_(ScanTags(text)), match_(tags_.size(), -1) {
  QVector<int> open;
  for (int i = 0; i < tags_.size(); ++i) {
    if (tags_[i].name == QStringLiteral("table")) {
      open.append(i);
    } else if (tags_[i].name == QStringLiteral("/table") && !open.isEmpty()) {
      match_[open.takeLast()] = i;
    }
  }
}

int MarkupIndex::FirstTagAt(int position) const {
  // Binary search over the start positions. If no tag starts at or after `position`, the result is
  // the number of tags, which callers' `i < tags.size()` loops treat as empty.
  const auto at = std::lower_bound(tags_.begin(), tags_.end(), position,
                                   [](const MarkupTag& tag, int p) { return tag.start < p; });
  return static_cast<int>(at - tags_.begin());
}

namespace {

// Where the table of tag `tag` ends within a range ending at `end`: after its "/table", or the
// range's end when that lies beyond it or the table is never closed.
int TableEnd(const MarkupIndex& index, int tag, int end) {
  const int match = index.MatchOf(tag);
  // A match that lies beyond `end` is clamped to `end` as well. Callers therefore see the same
  // value for "never closed" and "closed outside the range", and stop there.
  if (match < 0 || index.Tags()[match].end > end)
    return end;
  return index.Tags()[match].end;
}

}  // namespace

QVector<TableSpan> TopLevelTables(const MarkupIndex& index, int begin, int end) {
  QVector<TableSpan> tables;
  const QList<MarkupTag>& tags = index.Tags();
  // Starts at the first tag inside the range and stops once a tag begins at or after `end`.
  for (int i = index.FirstTagAt(begin); i < tags.size() && tags[i].start < end; ++i) {
    if (tags[i].name != QStringLiteral("table"))
      continue;
    const int table_end = TableEnd(index, i, end);
    tables.append({i, tags[i].start, table_end});
    // The table runs to the range's end, so nothing after it can be a separate top-level table.
    // Breaking here also ensures that MatchOf below is only reached for a table that is closed
    // within the range.
    if (table_end == end)
      break;
    // The loop's `++i` then moves to the tag after the "/table", so tables nested inside this one
    // are never visited.
    i = index.MatchOf(i);  // on past the nested levels at once
  }
  return tables;
}

TableText ReadTable(const MarkupIndex& index, const TableSpan& table) {
  const QList<MarkupTag>& tags = index.Tags();
  TableText result;
  // Takes the "table" tag's own attributes. Rows and cells take theirs from their "tr" and "td"
  // tags.
  result.attributes = tags[table.tag].token;
  int cell_start = -1;
  // A cell's content runs from the end of its "td" tag to the start of whichever tag ends it: the
  // next "tr", "td", "/tr", "/td" or "/table". Setting cell_start back to -1 keeps a later closing
  // tag from overwriting that range.
  auto close_cell = [&](int end) {
    if (cell_start >= 0 && !result.rows.isEmpty() && !result.rows.last().cells.isEmpty()) {
      result.rows.last().cells.last().begin = cell_start;
      result.rows.last().cells.last().end = end;
    }
    cell_start = -1;
  };
  for (int i = table.tag + 1; i < tags.size() && tags[i].start < table.end; ++i) {
    const MarkupTag& tag = tags[i];
    // A nested table stays inside the current cell's range because close_cell is not called for
    // it. When the nested table is never closed within this table, nothing after it can belong to
    // this table, so reading stops.
    if (tag.name == QStringLiteral("table")) {
      // A nested table belongs to its cell: its tags are stepped over.
      if (TableEnd(index, i, table.end) == table.end)
        break;
      i = index.MatchOf(i);
      continue;
    }
    if (tag.name == QStringLiteral("/table")) {
      close_cell(tag.start);
      break;
    }
    if (tag.name == QStringLiteral("tr")) {
      close_cell(tag.start);
      // Each "tr" opens a row even if it holds no cells. LayoutTable later skips such empty rows.
      result.rows.append({tag.token, {}});
    } else if (tag.name == QStringLiteral("/tr")) {
      close_cell(tag.start);
    } else if (tag.name == QStringLiteral("td")) {
      close_cell(tag.start);
      // A "td" with no "tr" before it gets an implicit row with an empty attribute list.
      if (result.rows.isEmpty())
        result.rows.append({HtmlToken{true, QStringLiteral("tr"), {}}, {}});
      result.rows.last().cells.append({tag.token, 0, 0});
      cell_start = tag.end;
    } else if (tag.name == QStringLiteral("/td")) {
      close_cell(tag.start);
    }
  }
  return result;
}

void ApplyTableAttributes(const HtmlToken& element, const QString& kind, HtmlStyle& style) {
  const LengthContext context;
  for (const auto& [name, value] : element.attributes) {
    if (name == QStringLiteral("cellpadding"))
      style.margin = value.toInt();
    else if (name == QStringLiteral("cellspacing"))
      style.padding = value.toInt();
    else if (name == QStringLiteral("border"))
      style.border_width = value.toInt();
    else if (name == QStringLiteral("borderstyle"))
      ApplyDeclarations(QStringLiteral("border-style:") + value, style, context);
    else if (name == QStringLiteral("bordercolor")) {
      // Sets the light colour and copies it to the dark one only when the value parses. A colour
      // that fails to parse leaves both unchanged.
      if (ParseColour(value, style.border_light))
        style.border_dark = style.border_light;
    } else if (name == QStringLiteral("bordercolorlight"))
      ParseColour(value, style.border_light);
    else if (name == QStringLiteral("bordercolordark"))
      ParseColour(value, style.border_dark);
    else if (name == QStringLiteral("bgcolor")) {
      ParseColour(value, style.background);  // the colour only: "bgeffect" decides the fill
    } else if (name == QStringLiteral("bgmidcolor"))
      ParseColour(value, style.background_mid);
    else if (name == QStringLiteral("bgendcolor"))
      ParseColour(value, style.background_end);
    else if (name == QStringLiteral("bgeffect")) {
      static const QStringList kNames = {"solid",      "hgradient",  "vgradient",  "hcgradient",
                                         "vcgradient", "3hgradient", "3vgradient", "noise",
                                         "diagshade",  "hshade",     "vshade",     "hbump",
                                         "vbump",      "softbump",   "hardbump",   "metal"};
      // The effect is either the position of its name in kNames, so "solid" is 0 and "metal" is
      // 15, or a plain number. "transparent" gives -1, meaning no fill. A name that is not listed
      // and is not a number gives 0 through toInt.
      const int named = static_cast<int>(kNames.indexOf(value.toLower()));
      style.background_effect = value == QStringLiteral("transparent") ? -1
                                : named >= 0                           ? named
                                                                       : value.toInt();
    } else if (name == QStringLiteral("align")) {
      ApplyDeclarations(QStringLiteral("text-align:") + value, style, context);
    } else if (name == QStringLiteral("valign")) {
      ApplyDeclarations(QStringLiteral("vertical-align:") + value, style, context);
    }
  }
  // Border normalisation.
  if (style.border_style != 0 && style.border_width == 0)
    style.border_style = 0;
  // Traced with border="2" and no style: the width is 2, so the style becomes 1. With borderstyle
  // double (6) and width 3, the next step forces the width down to 1.
  if (style.border_width > 0 && style.border_style == 0)
    style.border_style = 1;
  if (style.border_style != 1 && style.border_style != 0)
    style.border_width = 1;
  if (style.border_style == 0)
    style.border_width = 0;
  // Only the "table" element keeps a border wider than 1 pixel. A row or cell with border="4" ends
  // up with a width of 1.
  if (kind != QStringLiteral("table") && style.border_width > 0)
    style.border_width = 1;
}

namespace {

// Holds one "td" placed in the grid at its top-left row and column. The required sizes include
// margin and border on both sides, while content_width holds the content alone.
struct Cell {
  int row = 0, column = 0, colspan = 1, rowspan = 1;
  HtmlStyle style;
  int begin = 0, end = 0;  // its content in the text
  int width_attribute = 0, height_attribute = 0;
  int content_width = 0, required_width = 0, required_height = 0, content_height = 0;
  bool fixed = false;
};

// Table numbers are bounded: spans to 100 cells, sizes to 100000 pixels.
int Attribute(const HtmlToken& t, const char* name, int fallback, int most = 100000) {
  // With an attribute such as colspan="500" the result is clamped to 100. A negative or
  // non-numeric value gives 0, which the callers for spans raise to 1.
  const int value =
      t.HasAttribute(QLatin1String(name)) ? t.Attribute(QLatin1String(name)).toInt() : fallback;
  return std::clamp(value, 0, most);
}

// Shares `needed` more pixels over `count` entries from `first`: equal parts, the remainder to
// the last entry (columns) or the first (rows).
void Share(QVector<int>& sizes, int first, int count, int needed, bool remainder_last) {
  // With needed 10 and count 3, the part is 3 and the remainder 1. Columns become +3,+3,+4, and
  // rows become +4,+3,+3. count is never 0 here, because spans are at least 1.
  const int part = needed / count, remainder = needed % count;
  for (int i = 0; i < count; ++i)
    sizes[first + i] += part;
  sizes[remainder_last ? first + count - 1 : first] += remainder;
}

}  // namespace

QSize CVeloHtmlDrawer::LayoutTable(DeviceContext& dc, const TableSpan& span, const QRect& rect,
                                   const HtmlStyle& style, bool measuring) {
  // Runs in two passes. A measuring call appends one TableRecord to tables_. A drawing call takes
  // the next record through table_cursor_. Both passes must therefore lay out the same tables in
  // the same order.
  const TableText table = ReadTable(index_, span);
  HtmlStyle table_style = style;
  // Resets the box settings a table must not inherit from the style around it, such as the border
  // or padding of an enclosing cell. Font and colour settings are still inherited.
  table_style.margin = 2;
  table_style.padding = 0;
  table_style.border_width = 0;
  table_style.border_style = 0;
  table_style.background_effect = -1;
  ApplyTableAttributes(table.attributes, QStringLiteral("table"), table_style);

  // The grid: cells placed left to right, skipping positions taken by earlier spans.
  QList<Cell> cells;
  QVector<QVector<bool>> taken;
  int columns = 0;
  int r = -1;
  for (const TableRowText& row : table.rows) {
    if (row.cells.isEmpty())
      continue;  // a row without cells adds nothing to the grid
    ++r;
    // The row inherits the table's style, its border included, and passes it to its cells.
    HtmlStyle row_style = table_style;
    // Styles cascade from table to row to cell. Each cell copies its row's style before applying
    // its own attributes.
    ApplyTableAttributes(row.attributes, QStringLiteral("tr"), row_style);
    if (taken.size() <= r)
      taken.resize(r + 1);
    int c = 0;
    for (const TableCellText& cell_text : row.cells) {
      // Skips the columns already claimed by rowspans from rows above. For example, if row 0 has a
      // td with rowspan=2 in column 0, the first cell of row 1 lands in column 1.
      while (c < taken[r].size() && taken[r][c])
        ++c;
      Cell cell;
      cell.row = r;
      cell.column = c;
      cell.colspan = std::max(1, Attribute(cell_text.attributes, "colspan", 1, 100));
      cell.rowspan = std::max(1, Attribute(cell_text.attributes, "rowspan", 1, 100));
      cell.style = row_style;
      ApplyTableAttributes(cell_text.attributes, QStringLiteral("td"), cell.style);
      cell.begin = cell_text.begin;
      cell.end = cell_text.end;
      cell.width_attribute = Attribute(cell_text.attributes, "width", 0);
      cell.height_attribute = Attribute(cell_text.attributes, "height", 0);
      // Only the presence of a width attribute makes a column fixed, even width="0". Fixed columns
      // take no share of the spare width when the table is drawn.
      cell.fixed = cell_text.attributes.HasAttribute(QStringLiteral("width"));
      // Marks every grid position the cell covers. This grows `taken` downward for rowspans and
      // sideways for colspans.
      for (int rr = r; rr < r + cell.rowspan; ++rr) {
        if (taken.size() <= rr)
          taken.resize(rr + 1);
        if (taken[rr].size() < c + cell.colspan)
          taken[rr].resize(c + cell.colspan);
        for (int cc = c; cc < c + cell.colspan; ++cc)
          taken[rr][cc] = true;
      }
      c += cell.colspan;
      columns = std::max(columns, c);
      cells.append(cell);
    }
  }
  // Counts rows reached only by a rowspan, so a table whose last cell has rowspan=3 has more rows
  // than "tr" tags.
  const int rows = static_cast<int>(taken.size());
  const int spacing = table_style.padding;
  // A double border (style 6) always reserves 3 pixels on each side, whatever its width.
  const int b = table_style.border_style == 6 ? 3 : table_style.border_width;

  if (measuring) {
    TableRecord record;
    record.columns = columns;
    record.rows = rows;
    const int record_index = static_cast<int>(tables_.size());
    tables_.append(record);
    QVector<int> widths(columns, 0), heights(rows, 0);
    QVector<bool> fixed(columns, false);
    for (Cell& cell : cells) {
      const int inset = cell.style.margin + cell.style.border_width;
      // Measures the content at the drawer's full max_width_. A cell's natural width therefore
      // does not depend on the table's final width.
      const QSize content =
          LayoutBlock(dc, cell.begin, cell.end, QRect(0, 0, max_width_, 0), cell.style, true);
      // Stores heights in cell order. The drawing pass reads them back by each cell's index in
      // `cells`, so both passes must build `cells` in the same order.
      tables_[record_index].content_heights.append(content.height());
      cell.content_width = std::max(content.width(), cell.width_attribute);
      cell.required_width = cell.content_width + 2 * inset;
      cell.required_height = std::max(content.height(), cell.height_attribute) + 2 * inset;
    }
    // Handles single-column cells first, then wider spans in increasing order. Spanning cells then
    // only add whatever width their columns still lack.
    for (int span = 1; span <= columns; ++span) {
      for (const Cell& cell : cells) {
        if (cell.colspan != span)
          continue;
        if (span == 1) {
          widths[cell.column] = std::max(widths[cell.column], cell.required_width);
          if (cell.fixed)
            fixed[cell.column] = true;
          continue;
        }
        int sum = 0;
        for (int i = 0; i < span; ++i) {
          sum += widths[cell.column + i];
          if (cell.fixed)
            fixed[cell.column + i] = true;
        }
        if (sum < cell.content_width)
          Share(widths, cell.column, span, cell.required_width - sum, true);
      }
    }
    // Rows follow the same pattern. Extra height from a rowspan goes mostly to its first row.
    for (int span = 1; span <= rows; ++span) {
      for (const Cell& cell : cells) {
        if (cell.rowspan != span)
          continue;
        int sum = 0;
        for (int i = 0; i < span; ++i)
          sum += heights[cell.row + i];
        if (sum < cell.required_height)
          Share(heights, cell.row, span, cell.required_height - sum, false);
      }
    }
    // Adds the border on both sides, spacing before, between and after the columns, and one pixel
    // between neighbouring columns. With 3 columns, spacing 2 and b 1, that is 2 + 8 + 2 = 12
    // pixels besides the widths. column_left uses the same per-column step.
    int width = 2 * b + (columns + 1) * spacing + std::max(0, columns - 1);
    for (int w : widths)
      width += w;
    int height = 2 * b + (rows + 1) * spacing + std::max(0, rows - 1);
    for (int h : heights)
      height += h;
    tables_[record_index].widths = widths;
    tables_[record_index].fixed = fixed;
    tables_[record_index].heights = heights;
    tables_[record_index].size = QSize(width, height);
    return QSize(width, height);
  }

  // A drawing call with no record left draws nothing and returns an empty size.
  if (table_cursor_ >= tables_.size())
    return QSize();
  // A copy: widening columns for this rectangle leaves the stored measurements unchanged.
  TableRecord record = tables_[table_cursor_++];
  QVector<int>& widths = record.widths;
  int width = record.size.width();
  const int available = rect.width();
  // Free columns take the spare width, left to right.
  int free_columns = 0;
  for (bool f : record.fixed)
    free_columns += f ? 0 : 1;
  // The spare width is split over the remaining free columns as it goes. With 10 pixels and 3 free
  // columns, the shares are 3, then 7/2=3, then 4. If every column is fixed, the table keeps its
  // measured width.
  int spare = available - width;
  if (spare > 0) {
    for (int c = 0; c < record.columns && free_columns > 0; ++c) {
      if (record.fixed[c])
        continue;
      const int part = spare / free_columns;
      widths[c] += part;
      width += part;
      spare -= part;
      --free_columns;
    }
  }
  // Keeps the final column widths of the table most recently drawn.
  last_drawn_widths_ = widths;
  int left = rect.left();
  // Alignment applies only when the table is narrower than the rectangle. With available 300 and
  // width 162, centring moves the table 69 pixels right.
  if (available > width) {
    if (table_style.text_align == 1)
      left += (available - width) / 2;
    if (table_style.text_align == 2)
      left += available - width;
  }
  const QRect box(left, rect.top(), width, record.size.height());
  // While disabled, every colour the markup names is the disabled colour.
  auto named = [this](ColorRef colour) { return enabled_ ? colour : disabled_colour_; };
  // An effect takes precedence over a background image. The table's box is filled before the
  // border and cells are drawn over it.
  if (table_style.background_effect >= 0) {
    draw_manager_.FillEffect(dc, table_style.background_effect, box, named(table_style.background),
                             named(table_style.background_mid), named(table_style.background_end),
                             5);
  } else if (table.attributes.HasAttribute(QStringLiteral("background"))) {
    // The background names an image by "idres", "iddll" or "file"; it is tiled from the corner.
    HtmlToken image_tag = table.attributes;
    const QString value = table.attributes.Attribute(QStringLiteral("background"));
    // A "background" value is turned into an image reference only when the tag names no "idres" or
    // "file" itself. A value that reads as a number becomes "idres"; any other value becomes
    // "file".
    if (!image_tag.HasAttribute(QStringLiteral("idres")) &&
        !image_tag.HasAttribute(QStringLiteral("file"))) {
      bool number = false;
      value.toInt(&number);
      image_tag.attributes.append(
          {number ? QStringLiteral("idres") : QStringLiteral("file"), value});
    }
    // A null image draws nothing, so a reference that fails to load leaves the box unfilled.
    const QImage tile = LoadImage(image_tag);
    if (!tile.isNull()) {
      QPainter painter(&dc.Image());
      painter.drawTiledPixmap(box, QPixmap::fromImage(tile));
    }
  }
  // The table's frame uses light then dark colours. Cells below pass them the other way round.
  if (table_style.border_width >= 1) {
    CVeloDrawManager::DrawFrame(dc, box, enabled_ ? table_style.border_light : disabled_colour_,
                                enabled_ ? table_style.border_dark : disabled_colour_,
                                table_style.border_style, table_style.border_width);
  }
  // Cells are placed inside the border. Each column or row advances by its size plus spacing plus
  // one pixel.
  const QRect grid = box.adjusted(b, b, -b, -b);
  auto column_left = [&](int c) {
    int x = grid.left() + spacing;
    for (int i = 0; i < c; ++i)
      x += widths[i] + spacing + 1;
    return x;
  };
  auto row_top = [&](int r) {
    int y = grid.top() + spacing;
    for (int i = 0; i < r; ++i)
      y += record.heights[i] + spacing + 1;
    return y;
  };
  for (const Cell& cell : cells) {
    if (cell.column >= record.columns || cell.row >= record.rows)
      continue;
    // A spanning cell also covers the gaps between the columns and rows it spans. Clamping to
    // record.columns and record.rows guards a cell that reaches past the measured grid.
    int w = (cell.colspan - 1) * (spacing + 1), h = (cell.rowspan - 1) * (spacing + 1);
    for (int i = 0; i < cell.colspan && cell.column + i < record.columns; ++i)
      w += widths[cell.column + i];
    for (int i = 0; i < cell.rowspan && cell.row + i < record.rows; ++i)
      h += record.heights[cell.row + i];
    const QRect cell_rect(column_left(cell.column), row_top(cell.row), w, h);
    if (cell.style.background_effect >= 0) {
      draw_manager_.FillEffect(dc, cell.style.background_effect, cell_rect,
                               named(cell.style.background), named(cell.style.background_mid),
                               named(cell.style.background_end), 5);
    }
    // Cell frames always use width 1, whatever the cell's border width.
    if (cell.style.border_style != 0) {
      // Sunken: dark on the top and left, light on the bottom and right.
      CVeloDrawManager::DrawFrame(
          dc, cell_rect, enabled_ ? cell.style.border_dark : disabled_colour_,
          enabled_ ? cell.style.border_light : disabled_colour_, cell.style.border_style, 1);
    }
    // Matches the inset used when measuring, so the content gets back the size it was measured at.
    const int inset = cell.style.margin + cell.style.border_width;
    QRect content = cell_rect.adjusted(inset, inset, -inset, -inset);
    const int index = static_cast<int>(&cell - &cells.first());
    const int content_height =
        index < record.content_heights.size() ? record.content_heights[index] : 0;
    // Centring uses the measured content height. A 100-pixel area holding 40 pixels of content
    // moves down by 30.
    if (cell.style.vertical_align == 1)
      content.translate(0, (content.height() - content_height) / 2);
    if (cell.style.vertical_align == 2)
      content.translate(0, content.height() - content_height);
    LayoutBlock(dc, cell.begin, cell.end, content, cell.style, false);
  }
  return QSize(width, record.size.height());
}

}  // namespace zizo
