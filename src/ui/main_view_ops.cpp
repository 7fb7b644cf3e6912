// The view operations of the jobs, carried out on the main view's controls. A call from a
// worker thread is carried to the UI thread and completes before the worker goes on; only a
// log line or a progress position is left for the window to show when it next can
// (PendingLog, PendingPositions).
#include <QApplication>
#include <QScrollBar>
#include <QTextCursor>

#include "ui/main_view.h"
#include "ui/ui_thread.h"

namespace zizo {

namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromStdString(text);
}

// The log's "\r\n" line ends as the text control's paragraph breaks.
QString LogQText(const std::string& text) {
  QString result = FromUtf8(text);
  // Each "\r\n" becomes one "\n", so "Done\r\n" inserts "Done" and one paragraph break rather than
  // an extra empty line.
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return result;
}

QColor FromColourRef(Colour colour) {
  // The colour keeps red in its lowest byte, green in the next and blue in the third, and ignores
  // the top byte. For example, 0x0000FF gives pure red and 0xFF0000 gives pure blue.
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Every occurrence of `phrase` in `text` that stands as whole words.
void AddWholeWords(const QString& text, const QString& phrase, bool every,
                   std::vector<std::pair<int, int>>& out) {
  // Only letters and digits count as word characters. So "preview" inside "previews" is skipped,
  // because an "s" follows it.
  auto is_word = [](QChar c) { return c.isLetterOrNumber(); };
  // The search restarts one character past the last hit, not past its end, so occurrences that
  // overlap are also tested.
  for (int at = text.indexOf(phrase); at >= 0; at = text.indexOf(phrase, at + 1)) {
    const int end = at + static_cast<int>(phrase.size());
    // A boundary is demanded only when the phrase itself begins with a word character. ".zizo"
    // begins with a dot, so in "a.zizo" it still matches at the dot even though "a" precedes it.
    const bool starts = at == 0 || !is_word(text[at - 1]) || !is_word(phrase[0]);
    const bool ends =
        end == text.size() || !is_word(text[end]) || !is_word(phrase[phrase.size() - 1]);
    if (starts && ends) {
      out.emplace_back(at, static_cast<int>(phrase.size()));
      // With `every` false, only the first occurrence that stands as whole words is kept, and
      // later ones are never looked at.
      if (!every)
        return;
    }
  }
}

}  // namespace

// Returns (start, length) pairs grouped by phrase in the order searched, not sorted by position.
// Only Idle bolds every ".zizo"; Repaired bolds just the first one.
std::vector<std::pair<int, int>> BoldPhrases(InstructionKind kind, const QString& text) {
  std::vector<std::pair<int, int>> phrases;
  switch (kind) {
    case InstructionKind::Idle:
      AddWholeWords(text, QStringLiteral("Select files"), false, phrases);
      AddWholeWords(text, QStringLiteral(".zizo"), true, phrases);
      AddWholeWords(text, QStringLiteral("Repair files"), false, phrases);
      AddWholeWords(text, QStringLiteral("preview"), false, phrases);
      break;
    case InstructionKind::Repaired:
      AddWholeWords(text, QStringLiteral("item in the list"), false, phrases);
      AddWholeWords(text, QStringLiteral("Browse folder"), false, phrases);
      AddWholeWords(text, QStringLiteral("Save...."), false, phrases);
      AddWholeWords(text, QStringLiteral(".zizo"), false, phrases);
      break;
    case InstructionKind::Repairing:
    case InstructionKind::Saving:
    case InstructionKind::Saved:
      AddWholeWords(text, QStringLiteral(".zizo file(s)"), false, phrases);
      break;
  }
  return phrases;
}

void CTarvosMSOfficeZIzoProjView::AppendLog(const std::string& text, Colour colour) {
  // On a worker the line is queued under the log's lock and the call returns without waiting for
  // the UI thread.
  if (QThread::currentThread() != thread()) {
    // A worker's line is shown by the job timer or before the next view operation.
    pending_log_.Add(text, colour);
    return;
  }
  // Lines a worker queued earlier are written first, so this line lands after them and the log
  // keeps the job's order.
  PaintPending();
  WriteLog({{text, colour}});
}

void CTarvosMSOfficeZIzoProjView::WriteLog(const std::vector<LogLine>& lines) {
  if (lines.empty()) {
    return;
  }
  // The cursor is moved to the document's end, so new text is always appended after everything
  // already shown.
  QTextCursor cursor(log_view_->document());
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();  // laid out once, at the end
  // Consecutive lines of one colour go in as one insertion. For example, black, black, red makes
  // two runs: the two black lines joined, then the red one.
  for (size_t first = 0; first < lines.size();) {
    size_t end = first;
    QString run;
    while (end < lines.size() && lines[end].colour == lines[first].colour) {
      run += LogQText(lines[end].text);
      ++end;
    }
    QTextCharFormat format;
    format.setForeground(FromColourRef(lines[first].colour));
    // Every log line is bold, whatever its colour.
    format.setFontWeight(QFont::Bold);
    cursor.insertText(run, format);
    first = end;
  }
  cursor.endEditBlock();
  // The newest line stays in view.
  log_view_->verticalScrollBar()->setValue(log_view_->verticalScrollBar()->maximum());
}

void CTarvosMSOfficeZIzoProjView::SetLogText(const std::string& text) {
  // The lambda captures by reference, which holds only because InOrder runs it to completion
  // before returning.
  InOrder([&] {
    log_view_->setPlainText(LogQText(text));
    log_blocks_->Clear();
  });
}

void CTarvosMSOfficeZIzoProjView::SetStatus(const std::string& text) {
  InOrder([&] { emit StatusText(FromUtf8(text)); });
}

void CTarvosMSOfficeZIzoProjView::BeginFileLog(const std::string&) {
  InOrder([&] { log_blocks_->Begin(); });
}

void CTarvosMSOfficeZIzoProjView::AppendOutcome(const std::string& path,
                                                const std::vector<LogText>& sentences) {
  InOrder([&] { log_blocks_->Outcome(FromUtf8(path), sentences); });
}

void CTarvosMSOfficeZIzoProjView::SetInstruction(InstructionKind kind) {
  InOrder([&] {
    const QString text = QString::fromUtf8(InstructionText(kind));
    instruction_view_->setPlainText(text);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Each phrase is bolded with its own cursor. mergeCharFormat only adds the weight, leaving the
    // rest of the format unchanged. Indices into the QString match document positions because each
    // paragraph break also takes one position.
    for (auto [start, length] : BoldPhrases(kind, text)) {
      QTextCursor cursor(instruction_view_->document());
      cursor.setPosition(start);
      cursor.setPosition(start + length, QTextCursor::KeepAnchor);
      cursor.mergeCharFormat(bold);
    }
  });
}

void CTarvosMSOfficeZIzoProjView::ShowProgressRows(bool show_file_row, bool show_total_row) {
  InOrder([&] {
    file_progress_label_->setVisible(show_file_row);
    file_progress_->setVisible(show_file_row);
    total_progress_label_->setVisible(show_total_row);
    total_progress_->setVisible(show_total_row);
    // The layout is redone at the current size so that the space of hidden rows is given to the
    // other controls.
    LayOut(width(), height());
  });
}

void CTarvosMSOfficeZIzoProjView::Relayout() {
  InOrder([&] { LayOut(width(), height()); });
}

CEstProgressCtrl* CTarvosMSOfficeZIzoProjView::Bar(ProgressBar bar) const {
  // Every value other than File selects the total bar.
  return bar == ProgressBar::File ? file_progress_ : total_progress_;
}

QLabel* CTarvosMSOfficeZIzoProjView::BarLabel(ProgressBar bar) const {
  return bar == ProgressBar::File ? file_progress_label_ : total_progress_label_;
}

void CTarvosMSOfficeZIzoProjView::ResetEstimate(ProgressBar bar) {
  InOrder([&] { Bar(bar)->ResetEstimate(); });
}

void CTarvosMSOfficeZIzoProjView::SetRange(ProgressBar bar, uint16_t upper) {
  InOrder([&] { Bar(bar)->SetRange(upper); });
}

void CTarvosMSOfficeZIzoProjView::SetPos(ProgressBar bar, int position) {
  // Publish overwrites the bar's slot, so of several worker moves between paints only the latest
  // is ever shown.
  if (QThread::currentThread() != thread()) {
    // A worker's move is painted by the job timer or before the next view operation.
    pending_positions_.Publish(bar, position);
    return;
  }
  // A pending older worker position is applied first and then overwritten. Without this step a
  // later PaintPending could put that stale position back over this newer one.
  PaintPending();
  Bar(bar)->SetPos(position);
}

void CTarvosMSOfficeZIzoProjView::PaintPending() {
  // Pending log lines are written before the bar positions. An empty take writes nothing.
  WriteLog(pending_log_.Take());
  for (ProgressBar bar : {ProgressBar::File, ProgressBar::Total}) {
    // Take empties the slot, so each published position is painted at most once.
    if (std::optional<int> position = pending_positions_.Take(bar))
      Bar(bar)->SetPos(*position);
  }
}

void CTarvosMSOfficeZIzoProjView::SetPreview(const std::string& path, int state) {
  InOrder([&] {
    preview_box_->SetImage(FromUtf8(path), state);
    preview_box_->update();
  });
}

int CTarvosMSOfficeZIzoProjView::RowCount() {
  return InOrder([&] { return file_list_->RowCount(); });
}

std::string CTarvosMSOfficeZIzoProjView::RowText(int row) {
  return InOrder([&] {
    QTreeWidgetItem* item = file_list_->Row(row);
    // A row out of range gives no item, and then an empty string.
    return item ? item->text(0).toStdString() : std::string();
  });
}

int32_t CTarvosMSOfficeZIzoProjView::RowData(int row) {
  return InOrder([&] {
    QTreeWidgetItem* item = file_list_->Row(row);
    // A missing row reads as 0.
    return item ? item->data(0, CTarvosListCtrl::kItemDataRole).toInt() : 0;
  });
}

void CTarvosMSOfficeZIzoProjView::SetRowData(int row, int32_t value) {
  InOrder([&] {
    if (QTreeWidgetItem* item = file_list_->Row(row)) {
      item->setData(0, CTarvosListCtrl::kItemDataRole, value);
    }
  });
}

void CTarvosMSOfficeZIzoProjView::ReplaceRow(int row, const std::string& text, int image) {
  InOrder([&] {
    // The range is checked here because the list's ReplaceRow takes the item out and inserts a new
    // one without checking.
    if (row >= 0 && row < file_list_->RowCount()) {
      file_list_->ReplaceRow(row, FromUtf8(text), image);
    }
  });
}

void CTarvosMSOfficeZIzoProjView::AppendRow(const std::string& text, int image, int32_t data) {
  InOrder([&] { file_list_->AppendRow(FromUtf8(text), image, data); });
}

std::string CTarvosMSOfficeZIzoProjView::RowWorkFolder(int row) {
  return InOrder([&] {
    QTreeWidgetItem* item = file_list_->Row(row);
    return item ? item->data(0, CTarvosListCtrl::kWorkFolderRole).toString().toStdString()
                : std::string();
  });
}

void CTarvosMSOfficeZIzoProjView::SetRowWorkFolder(int row, const std::string& folder) {
  InOrder([&] {
    if (QTreeWidgetItem* item = file_list_->Row(row)) {
      item->setData(0, CTarvosListCtrl::kWorkFolderRole, FromUtf8(folder));
    }
  });
}

QPushButton* CTarvosMSOfficeZIzoProjView::Button(Control control) const {
  // Returns nullptr for the check box and the edit box, which are not buttons. ControlWidget
  // handles those two before it falls back to this method.
  switch (control) {
    case Control::SelectButton:
      return select_button_;
    case Control::RemoveButton:
      return remove_button_;
    case Control::RepairButton:
      return repair_button_;
    case Control::BrowseButton:
      return browse_button_;
    case Control::SaveButton:
      return save_button_;
    case Control::StopButton:
      return stop_button_;
    case Control::ExtractMediaCheck:
    case Control::DestinationEdit:
      return nullptr;
  }
  return nullptr;
}

QWidget* CTarvosMSOfficeZIzoProjView::ControlWidget(Control control) const {
  switch (control) {
    case Control::ExtractMediaCheck:
      return extract_media_check_;
    case Control::DestinationEdit:
      return destination_edit_;
    default:
      return Button(control);
  }
}

void CTarvosMSOfficeZIzoProjView::EnableControl(Control control, bool enable) {
  // ControlWidget returns a widget for every listed control, so the call dereferences it without a
  // null test.
  InOrder([&] { ControlWidget(control)->setEnabled(enable); });
}

void CTarvosMSOfficeZIzoProjView::ShowControl(Control control, bool show) {
  InOrder([&] { ControlWidget(control)->setVisible(show); });
}

// The argument is ignored; the extract-media check box is always read. ControlText likewise always
// reads the destination edit.
bool CTarvosMSOfficeZIzoProjView::IsChecked(Control) {
  return InOrder([&] { return extract_media_check_->isChecked(); });
}

std::string CTarvosMSOfficeZIzoProjView::ControlText(Control) {
  return InOrder([&] { return destination_edit_->Text().toStdString(); });
}

// A value outside the three flags reads as 0.
int32_t CTarvosMSOfficeZIzoProjView::Flag(EnableFlag flag) {
  return InOrder([&] {
    switch (flag) {
      case EnableFlag::Select:
        return select_enabled_;
      case EnableFlag::Repair:
        return repair_enabled_;
      case EnableFlag::Save:
        return save_enabled_;
    }
    return 0;
  });
}

void CTarvosMSOfficeZIzoProjView::SetFlag(EnableFlag flag, int32_t value) {
  InOrder([&] {
    switch (flag) {
      case EnableFlag::Select:
        select_enabled_ = value;
        break;
      case EnableFlag::Repair:
        repair_enabled_ = value;
        break;
      case EnableFlag::Save:
        save_enabled_ = value;
        break;
    }
  });
}

int CTarvosMSOfficeZIzoProjView::AppMessageBox(BoxOwner owner, const std::string& text,
                                               uint32_t style) {
  // A box without an owner belongs to the calling thread's active window: the main window for
  // a command, none for a worker, whose boxes must leave the window usable (Stop among it).
  const bool from_worker = QThread::currentThread() != thread();
  // The caller's thread is taken before InOrder, because inside the lambda the current thread is
  // always the UI thread.
  return InOrder([&] {
    QWidget* parent = nullptr;
    if (owner == BoxOwner::MainView) {
      parent = this;
    } else if (!from_worker) {
      // With no active window, the box falls back to this view's own top-level window.
      parent = QApplication::activeWindow() ? QApplication::activeWindow() : window();
    }
    return seams_.message_box(parent, FromUtf8(text), style);
  });
}

ExistingChoice CTarvosMSOfficeZIzoProjView::AskExisting(const std::string& path) {
  return InOrder([&] {
    // Without an ask_existing seam, the base ViewOps::AskExisting gives the answer.
    if (!seams_.ask_existing)
      return ViewOps::AskExisting(path);
    return seams_.ask_existing(this, FromUtf8(path));
  });
}

}  // namespace zizo
