// Finding and reading "table" elements in markup: tags with their positions, an index of the
// tags of a whole text with each table's end, the tables that are not inside another, and the
// rows and cells of one table.
#pragma once

#include <QList>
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

// The tags of a whole text, scanned once, each "table" tag with its matching "/table" found by
// a stack: the layout reads every level of nested tables from here and steps over a nested
// table at once, so that the work grows with the text and not with its depth of nesting.
class MarkupIndex {
 public:
  explicit MarkupIndex(const QString& text = {});

  const QList<MarkupTag>& Tags() const { return tags_; }
  // The index of the first tag that starts at or after `position`.
  int FirstTagAt(int position) const;
  // For a "table" tag, the index of its matching "/table"; -1 when it is never closed.
  int MatchOf(int tag) const { return match_[tag]; }

 private:
  QList<MarkupTag> tags_;
  QVector<int> match_;
};

// A table of the text: its "table" tag and its extent, from "<table" to after its "/table".
struct TableSpan {
  int tag;
  int start;
  int end;
};

// The tables in [begin, end) of the indexed text that are not inside another; a table that is
// not closed within the range runs to its end.
QVector<TableSpan> TopLevelTables(const MarkupIndex& index, int begin, int end);

struct TableCellText {
  HtmlToken attributes;
  int begin = 0, end = 0;  // the cell's content in the indexed text
};
struct TableRowText {
  HtmlToken attributes;
  QList<TableCellText> cells;
};
struct TableText {
  HtmlToken attributes;
  QList<TableRowText> rows;
};

// The rows and cells of `table`; the tags of nested tables belong to their cells.
TableText ReadTable(const MarkupIndex& index, const TableSpan& table);

// Applies a "table", "tr" or "td" element's attributes to `style` and normalises its border.
void ApplyTableAttributes(const HtmlToken& element, const QString& kind, HtmlStyle& style);

}  // namespace zizo
