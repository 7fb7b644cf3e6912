// The command-line tool's view.
#include "cli/console_view.h"

#include <sys/ioctl.h>

#include <cinttypes>
#include <ctime>

namespace zizo {

namespace {

// Formats `when` in local time with the locale's time format (%X); localtime_r fills the caller's
// own tm and shares no static buffer. A result that does not fit the 64 bytes makes strftime
// return 0, and the string is then empty.
std::string TimeOfDay(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  size_t length = std::strftime(text, sizeof text, "%X", &local);
  return std::string(text, length);
}

// The log's "\r\n" line ends as the terminal's "\n".
std::string WithUnixLineEnds(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  // Drops each '\r' directly before a '\n' and keeps a lone '\r', which PrintableText later turns
  // into '?'; for example "a\r\nb\r" becomes "a\nb\r".
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;
    }
    result.push_back(text[i]);
  }
  return result;
}

// Only green and red have an escape code; every other colour, such as the kBlack that SetLogText
// passes, prints uncoloured.
const char* ColourCode(Colour colour) {
  switch (colour) {
    case kGreen:
      return "\033[32m";
    case kRed:
      return "\033[31m";
    default:
      return nullptr;
  }
}

}  // namespace

// Works byte by byte, so bytes from 0x80 up, the parts of UTF-8 characters, pass unchanged; '\r'
// counts as a control character here and becomes '?'.
std::string PrintableText(const std::string& text) {
  std::string result = text;
  for (char& c : result) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F) {
      c = '?';
    }
  }
  return result;
}

std::string MarkupAsText(const std::string& markup) {
  std::string text;
  size_t at = 0;
  // Copies the text between tags and maps only "br", "br/" and "br /" to a line break. A '<' with
  // no later '>' ends the scan and the rest is copied as it stands: "a<br>b<i" gives "a", a line
  // break, then "b<i".
  while (at < markup.size()) {
    size_t open = markup.find('<', at);
    size_t close = open == std::string::npos ? std::string::npos : markup.find('>', open);
    if (close == std::string::npos) {
      text += markup.substr(at);
      break;
    }
    text += markup.substr(at, open - at);
    std::string tag = markup.substr(open + 1, close - open - 1);
    if (tag == "br" || tag == "br/" || tag == "br /") {
      text += '\n';
    }
    at = close + 1;
  }
  return text;
}

ConsoleView::ConsoleView(std::FILE* out, std::FILE* err, bool colour, bool show_progress)
    : out_(out), err_(err), colour_(colour), show_progress_(show_progress) {}

void ConsoleView::AppendLog(const std::string& text, Colour colour) {
  // The status line is wiped before the log text so the text starts at column 0, and it is redrawn
  // afterwards; both happen under mutex_, so job-thread output and bar updates never interleave.
  std::lock_guard lock(mutex_);
  ClearStatus();
  std::string line = PrintableText(WithUnixLineEnds(text));
  const char* code = colour_ ? ColourCode(colour) : nullptr;
  if (code != nullptr) {
    // Colour the text but not its line break, so a cut-off line never bleeds into the next.
    size_t body = line.find_last_not_of('\n') + 1;
    // For text made only of line breaks, find_last_not_of gives npos and npos + 1 wraps to 0, so
    // the colour codes enclose nothing and only the breaks follow.
    std::fprintf(out_, "%s%s\033[0m%s", code, line.substr(0, body).c_str(),
                 line.substr(body).c_str());
  } else {
    std::fputs(line.c_str(), out_);
  }
  std::fflush(out_);
  DrawStatus();
}

void ConsoleView::SetLogText(const std::string& text) {
  // An empty text prints nothing; any other text goes to the log with kBlack, which has no colour
  // code.
  if (!text.empty()) {
    AppendLog(text, kBlack);
  }
}

void ConsoleView::ShowProgressRows(bool show_file_row, bool show_total_row) {
  std::lock_guard lock(mutex_);
  // With both rows off, DrawStatus draws nothing, and the ClearStatus call before it has already
  // wiped the old line.
  file_bar_.shown = show_file_row;
  total_bar_.shown = show_total_row;
  ClearStatus();
  DrawStatus();
}

void ConsoleView::ResetEstimate(ProgressBar bar) {
  std::lock_guard lock(mutex_);
  BarOf(bar).estimate.Reset();
}

void ConsoleView::SetRange(ProgressBar bar, uint16_t upper) {
  std::lock_guard lock(mutex_);
  // Only the bound is stored here; the estimate sees it at the next SetPos.
  BarOf(bar).upper = upper;
}

void ConsoleView::SetPos(ProgressBar bar, int position) {
  std::lock_guard lock(mutex_);
  Bar& b = BarOf(bar);
  b.position = position;
  // Each position goes to the estimate with the current time, and the percentage and completion
  // time shown come from the estimate, not from position and upper directly.
  b.estimate.Update(position, b.upper, std::time(nullptr));
  DrawStatus();
}

// "File 45.00% (done at 15:04:05)": short enough for both bars to fit an 80-column line.
std::string ConsoleView::BarText(const char* label, const Bar& bar) const {
  char percent[32];
  // A fraction of 0.4512 prints as "45.12%"; the completion time is added only when the estimate
  // has one.
  std::snprintf(percent, sizeof percent, "%.2f%%", bar.estimate.Fraction() * 100.0);
  std::string text = std::string(label) + " " + percent;
  if (auto completion = bar.estimate.Completion()) {
    text += " (done at " + TimeOfDay(*completion) + ")";
  }
  return text;
}

void ConsoleView::ClearStatus() {
  // status_drawn_ means a status line is on err_ with the cursor at its end; carriage return plus
  // erase-line wipes it, and clearing the flag stops a second wipe.
  if (status_drawn_) {
    std::fputs("\r\033[K", err_);
    status_drawn_ = false;
  }
}

void ConsoleView::DrawStatus() {
  // Without a terminal on standard error (show_progress_ false), or with neither row shown,
  // nothing is drawn and status_drawn_ keeps its value.
  if (!show_progress_ || (!file_bar_.shown && !total_bar_.shown)) {
    return;
  }
  std::string status;
  if (file_bar_.shown) {
    status += BarText("File", file_bar_);
  }
  if (total_bar_.shown) {
    status += (status.empty() ? "" : "  ") + BarText("Total", total_bar_);
  }
  // A line that wraps could not be wiped with one carriage return.
  struct winsize size {};
  // When err_ is a terminal, the status is cut to one column less than its width, so 85 characters
  // on an 80-column terminal become 79; if the size cannot be read the text stays whole.
  if (::ioctl(::fileno(err_), TIOCGWINSZ, &size) == 0 && size.ws_col > 1 &&
      status.size() >= size.ws_col) {
    status.resize(size.ws_col - 1);
  }
  std::fprintf(err_, "\r\033[K%s", status.c_str());
  std::fflush(err_);
  status_drawn_ = true;
}

ConsoleView::Row& ConsoleView::RowAt(int row) {
  // An index out of range yields a freshly reset scratch row: reads see the Row defaults, and
  // writes last only until the next bad index.
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) {
    scratch_row_ = Row{};  // rows never change under a job; this only keeps a slip harmless
    return scratch_row_;
  }
  return rows_[static_cast<size_t>(row)];
}

int ConsoleView::RowCount() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(rows_.size());
}

std::string ConsoleView::RowText(int row) {
  std::lock_guard lock(mutex_);
  return RowAt(row).text;
}

int32_t ConsoleView::RowData(int row) {
  std::lock_guard lock(mutex_);
  return RowAt(row).data;
}

void ConsoleView::SetRowData(int row, int32_t value) {
  std::lock_guard lock(mutex_);
  RowAt(row).data = value;
}

void ConsoleView::ReplaceRow(int row, const std::string& text, int image) {
  std::lock_guard lock(mutex_);
  // Besides the new text and image, the row's data is reset to 0 and its work folder is cleared.
  RowAt(row) = Row{text, image, 0, {}};
}

void ConsoleView::AppendRow(const std::string& text, int image, int32_t data) {
  std::lock_guard lock(mutex_);
  rows_.push_back(Row{text, image, data, {}});
}

std::string ConsoleView::RowWorkFolder(int row) {
  std::lock_guard lock(mutex_);
  return RowAt(row).work_folder;
}

void ConsoleView::SetRowWorkFolder(int row, const std::string& folder) {
  std::lock_guard lock(mutex_);
  RowAt(row).work_folder = folder;
}

int32_t ConsoleView::Flag(EnableFlag flag) {
  std::lock_guard lock(mutex_);
  // flags_ holds one value per EnableFlag, each starting at 1, and the flag's value is used as the
  // index.
  return flags_[static_cast<int>(flag)];
}

void ConsoleView::SetFlag(EnableFlag flag, int32_t value) {
  std::lock_guard lock(mutex_);
  flags_[static_cast<int>(flag)] = value;
}

void ConsoleView::SayNotOpened(const std::string& path, const std::string& reason) {
  // The base's handling runs outside the lock: mutex_ is a plain std::mutex, so a call back into
  // any locked method of this view would deadlock if the lock were already held.
  ViewOps::SayNotOpened(path, reason);
  std::lock_guard lock(mutex_);
  ClearStatus();
  std::fprintf(err_, "zizo-repair: %s: %s\n", PrintableText(path).c_str(),
               PrintableText(reason).c_str());
  std::fflush(err_);
  DrawStatus();
}

int ConsoleView::AppMessageBox(BoxOwner, const std::string& text, uint32_t style) {
  std::lock_guard lock(mutex_);
  ClearStatus();
  // The owner is ignored; markup becomes plain text and control characters become '?' before the
  // text goes to standard error.
  std::fprintf(err_, "zizo-repair: %s\n", PrintableText(MarkupAsText(text)).c_str());
  std::fflush(err_);
  DrawStatus();
  // Nobody can answer at a console: a question is taken as confirmed.
  return style == kBoxQuestionYesNo ? kAnswerYes : kAnswerOk;
}

namespace {

// NotChecked, and any value the switch does not name, print as "-".
const char* CheckText(EntryCheck check) {
  switch (check) {
    case EntryCheck::Good:
      return "ok";
    case EntryCheck::CrcMismatch:
      return "MISMATCH";
    case EntryCheck::Corrected:
      return "corrected";
    case EntryCheck::Partial:
      return "partial";
    case EntryCheck::Lost:
      return "lost";
    case EntryCheck::NotChecked:
      break;
  }
  return "-";
}

}  // namespace

void ConsoleView::PrintEntryTable(const std::string& path, const EntryTable& entries,
                                  SalvageMode mode) {
  std::lock_guard lock(mutex_);
  ClearStatus();
  // Deep salvage checks every part before the table is printed; it gets a column of its own.
  const bool checked = mode == SalvageMode::Deep;
  const PartNames names = PartNamesIn(mode);
  std::fprintf(out_, "Salvaged entries of %s: %d\n", PrintableText(path).c_str(), entries.Count());
  // The crc-32 heading is padded to ten characters to match the %-10s check column, and each size
  // and offset column is twelve characters wide.
  std::fprintf(out_, "%12s %12s %12s  %s%s\n", "compressed", "uncompressed", "data offset",
               checked ? "crc-32    " : "", "name");
  for (int i = 0; i < entries.Count(); ++i) {
    const SalvagedEntry& e = entries.EntryAt(i);
    std::fprintf(out_, "%12" PRIu64 " %12" PRIu64 " %12" PRIu64 "  ", e.compressedSize,
                 e.uncompressedSize, e.dataOffset);
    if (checked) {
      std::fprintf(out_, "%-10s", CheckText(e.check));
    }
    std::fprintf(out_, "%s\n", PrintableText(NameOf(entries.NameAt(i), names)).c_str());
  }
  std::fflush(out_);
  DrawStatus();
}

}  // namespace zizo
