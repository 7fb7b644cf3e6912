// A view for tests: keeps every call in order, holds rows, bars and flags as a real view
// would, and answers message boxes from a script.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "jobs/view_ops.h"
#include "zip/entry_table.h"

namespace zizo::testing {

struct LogLine {
  std::string text;
  Colour colour;
  bool operator==(const LogLine&) const = default;
};

// Shows a log line as "0x0000ff <text>" in test failures.
inline void PrintTo(const LogLine& line, std::ostream* os) {
  char colour[16];
  std::snprintf(colour, sizeof colour, "0x%06x ", line.colour);
  *os << colour << line.text;
}

struct RecordedRow {
  std::string text;
  int image = kImageAdded;
  int32_t data = kRowNotRepaired;
  std::string work_folder;
};

struct RecordedBox {
  BoxOwner owner;
  std::string text;
  uint32_t style;
};

class RecordingView : public ViewOps {
 public:
  // Every call as one line, e.g. "SetPos File 3" or "AppendLog 0x009900 <text>".
  std::vector<std::string> calls;
  std::vector<LogLine> log;
  // Each file's plain outcome, by path, apart from the log (the window shows it apart too).
  std::map<std::string, std::vector<LogText>> outcomes;
  std::vector<RecordedRow> rows;
  std::vector<RecordedBox> boxes;
  std::deque<int> answers;  // message-box answers, taken in order; OK/Yes when empty
  // Answers to "a file of that name is there", taken in order; keep both when empty.
  std::deque<ExistingChoice> existing_answers;
  std::vector<std::string> existing_asked;  // the paths asked about, in order
  // Runs after every call is recorded, with that call's line (to press Stop at a given moment).
  std::function<void(const std::string& call)> on_call;
  EntryTable entries;
  int32_t flags[3] = {1, 1, 1};

  void AddFiles(const std::vector<std::string>& paths);
  // Calls whose line starts with `prefix`, in order.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
  // Whether the log holds `line`, in its colour.
  bool HasLine(const LogLine& line) const;

  void AppendLog(const std::string& text, Colour colour) override;
  void SetLogText(const std::string& text) override;
  void AppendOutcome(const std::string& path, const std::vector<LogText>& sentences) override;
  ExistingChoice AskExisting(const std::string& path) override;
  void SetInstruction(InstructionKind kind) override;
  void ShowProgressRows(bool show_file_row, bool show_total_row) override;
  void Relayout() override;
  void ResetEstimate(ProgressBar bar) override;
  void SetRange(ProgressBar bar, uint16_t upper) override;
  void SetPos(ProgressBar bar, int position) override;
  void SetPreview(const std::string& path, int state) override;
  int RowCount() override;
  std::string RowText(int row) override;
  int32_t RowData(int row) override;
  void SetRowData(int row, int32_t value) override;
  void ReplaceRow(int row, const std::string& text, int image) override;
  void AppendRow(const std::string& text, int image, int32_t data) override;
  std::string RowWorkFolder(int row) override;
  void SetRowWorkFolder(int row, const std::string& folder) override;
  void EnableControl(Control control, bool enable) override;
  void ShowControl(Control control, bool show) override;
  bool IsChecked(Control control) override;
  std::string ControlText(Control control) override;
  int32_t Flag(EnableFlag flag) override;
  void SetFlag(EnableFlag flag, int32_t value) override;
  int AppMessageBox(BoxOwner owner, const std::string& text, uint32_t style) override;
  EntryTable& Entries() override { return entries; }

  bool checked = false;
  std::string destination;

 private:
  void Record(const std::string& line);
  RecordedRow& RowAt(int row);
};

const char* ControlName(Control control);
const char* BarName(ProgressBar bar);

}  // namespace zizo::testing
