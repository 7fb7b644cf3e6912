// Finding and reading "table" elements in markup: tags with their positions, the tables that
// are not inside another (nested tables counted), and the rows and cells of one table.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

#include "richmsg/html/html_style.h"
#include "richmsg/html/html_tokenizer.h"

namespace zizo {

struct MarkupTag {
  int start;  // position of "<"
  int end;    // position after ">"
  QString name;
  HtmlToken token;
};

// Every tag of `text` in order ("<<" is not a tag).
QList<MarkupTag> ScanTags(const QString& text);

// The tables of `text` that are not inside another table, as (position of "<table", position
// after the matching "</table>" or the text's end), found in one pass over its tags.
QVector<QPair<int, int>> TopLevelTables(const QString& text);

struct TableCellText {
  HtmlToken attributes;
  QString content;
};
struct TableRowText {
  HtmlToken attributes;
  QList<TableCellText> cells;
};
struct TableText {
  HtmlToken attributes;
  QList<TableRowText> rows;
};

// The rows and cells of the table whose text runs from "<table" to its "</table>".
TableText ReadTable(const QString& table);

// Applies a "table", "tr" or "td" element's attributes to `style` and normalises its border.
void ApplyTableAttributes(const HtmlToken& element, const QString& kind, HtmlStyle& style);

}  // namespace zizo
