// One block per file in the log.
#include "ui/file_log_blocks.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace zizo {

namespace {

// Lines of the log about a file's outcome are indented under its heading.
const QString kIndent = QStringLiteral("    ");

// For example, ToggleText(false, 3) gives the closed triangle and "Show the details (3 lines)",
// and a count of 1 says "line".
QString ToggleText(bool shown, int count) {
  return (shown ? QStringLiteral("\u25BE Hide the details")
                : QStringLiteral("\u25B8 Show the details")) +
         QStringLiteral(" (%1 %2)")
             .arg(count)
             .arg(count == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
}

// The colour's low byte is red, the next green and the third blue; for example, 0x0000FF gives
// pure red.
QColor QColourOf(Colour colour) {
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

}  // namespace

// The log is the parent, so this object is destroyed with it; mouse tracking gives the viewport
// moves with no button held, which the filter needs to switch the cursor.
FileLogBlocks::FileLogBlocks(QPlainTextEdit* log)
    : QObject(log), log_(log), viewport_(log->viewport()) {
  viewport_->installEventFilter(this);
  viewport_->setMouseTracking(true);
}

void FileLogBlocks::Begin() {
  // This is the block number of the empty last block, where the next logged line starts; Outcome
  // counts the file's details from it.
  begin_ = log_->document()->blockCount() - 1;
}

void FileLogBlocks::Clear() {
  begin_ = -1;
  toggles_.clear();
}

void FileLogBlocks::Outcome(const QString& name, const std::vector<LogText>& sentences) {
  QTextDocument* doc = log_->document();
  const int end = doc->blockCount() - 1;  // the empty block after the last line end
  // A begin_ that was never set, or lies past the end after the log shrank, gives count 0, so no
  // details line is made.
  const int first = begin_ >= 0 && begin_ <= end ? begin_ : end;
  const int count = end - first;
  // This is reset so that a later Outcome without a Begin folds nothing.
  begin_ = -1;
  QTextCursor cursor(doc->findBlockByNumber(first));
  cursor.beginEditBlock();
  QTextCharFormat heading;
  heading.setFontWeight(QFont::Bold);
  heading.setFontPointSize(log_->font().pointSizeF() * 1.15);
  heading.setForeground(log_->palette().text());
  cursor.insertText(name + QLatin1Char('\n'), heading);
  for (const LogText& sentence : sentences) {
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    format.setForeground(QColourOf(sentence.colour));
    cursor.insertText(
        QStringLiteral("    ") + QString::fromStdString(sentence.text) + QLatin1Char('\n'), format);
  }
  // Worked example: with begin_ 10, end 14 and two sentences, count is 4. The heading and
  // sentences go in before block 10, so inserted becomes 3, then 4 with the toggle line. The
  // toggle is block 13, and the details now start at 14.
  int inserted = 1 + static_cast<int>(sentences.size());
  if (count > 0) {
    QTextCharFormat link;
    link.setFontUnderline(true);
    link.setForeground(log_->palette().link());
    cursor.insertText(kIndent, QTextCharFormat());
    cursor.insertText(ToggleText(false, count), link);
    cursor.insertText(QStringLiteral("\n"), QTextCharFormat());
    ++inserted;
    Details details{first + inserted, count, true};
    // The details start as shown so that SetShown can hide them and write the closed toggle text;
    // the entry is stored under the toggle's block number.
    SetShown(first + inserted - 1, details, false);
    toggles_[first + inserted - 1] = details;
  }
  cursor.endEditBlock();
  // The log is scrolled to its end.
  log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

void FileLogBlocks::SetShown(int toggle, Details& details, bool shown) {
  QTextDocument* doc = log_->document();
  details.shown = shown;
  const QTextBlock first = doc->findBlockByNumber(details.first);
  QTextBlock block = first;
  for (int i = 0; i < details.count && block.isValid(); ++i, block = block.next()) {
    block.setVisible(shown);
  }
  // end is the position just after the last detail block, or the document's end when the details
  // run to it; markContentsDirty relays out that span so the changed visibility shows.
  const int end = block.isValid() ? block.position() : doc->characterCount();
  QTextBlock line = doc->findBlockByNumber(toggle);
  if (line.isValid()) {
    QTextCursor cursor(line);
    // Only the text after the indent is replaced, keeping the link format taken from it, while the
    // indent stays plain.
    cursor.setPosition(line.position() + static_cast<int>(kIndent.size()));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat format = cursor.charFormat();
    cursor.insertText(ToggleText(shown, details.count), format);
  }
  doc->markContentsDirty(first.position(), end - first.position());
  viewport_->update();
}

bool FileLogBlocks::Toggle(int block) {
  auto it = toggles_.find(block);
  if (it == toggles_.end())
    return false;
  SetShown(block, it->second, !it->second.shown);
  return true;
}

bool FileLogBlocks::Shown(int block) const {
  auto it = toggles_.find(block);
  return it != toggles_.end() && it->second.shown;
}

// std::map keeps its keys sorted, so the block numbers come out first to last.
std::vector<int> FileLogBlocks::Toggles() const {
  std::vector<int> blocks;
  for (const auto& [block, details] : toggles_)
    blocks.push_back(block);
  return blocks;
}

bool FileLogBlocks::eventFilter(QObject* watched, QEvent* event) {
  // Only the pointer's events are looked at, and only then is the log touched: the viewport
  // also gets events while the log is being destroyed around it.
  const QEvent::Type type = event->type();
  if (watched != viewport_ || (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)) {
    return QObject::eventFilter(watched, event);
  }
  if (type == QEvent::MouseMove) {
    // The pointer says that a "details" line opens and closes.
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    const bool over = toggles_.count(log_->cursorForPosition(at).blockNumber()) > 0;
    viewport_->setCursor(over ? Qt::PointingHandCursor : Qt::IBeamCursor);
    return QObject::eventFilter(watched, event);
  }
  auto* mouse = static_cast<QMouseEvent*>(event);
  // Only a left-button release on a toggle line is consumed; any other release passes on to the
  // log, so selecting text still works.
  if (mouse->button() == Qt::LeftButton &&
      Toggle(log_->cursorForPosition(mouse->position().toPoint()).blockNumber())) {
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace zizo
