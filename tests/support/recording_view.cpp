// A view for tests that keeps every call in order.
#include "support/recording_view.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace zizo::testing {

const char* ControlName(Control control) {
  switch (control) {
    case Control::SelectButton:
      // These are the words the recorded call lines use, e.g. "EnableControl Repair 1".
      return "Select";
    case Control::RemoveButton:
      return "Remove";
    case Control::RepairButton:
      return "Repair";
    case Control::BrowseButton:
      return "Browse";
    case Control::SaveButton:
      return "Save";
    case Control::ExtractMediaCheck:
      return "ExtractMedia";
    case Control::DestinationEdit:
      return "Destination";
    case Control::StopButton:
      return "Stop";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

const char* BarName(ProgressBar bar) {
  // Any bar other than File is named Total.
  return bar == ProgressBar::File ? "File" : "Total";
}

namespace {
const char* FlagName(EnableFlag flag) {
  switch (flag) {
    case EnableFlag::Select:
      return "select";
    case EnableFlag::Repair:
      return "repair";
    case EnableFlag::Save:
      return "save";
  }
  return "?";
}
}  // namespace

void RecordingView::Record(const std::string& line) {
  // The line is stored before on_call runs, so a callback already finds its own call in `calls`.
  calls.push_back(line);
  if (on_call)
    on_call(line);
}

RecordedRow& RecordingView::RowAt(int row) {
  // Negative or too large indexes throw std::out_of_range instead of touching rows; the setters
  // call this before Record, so a bad row leaves no call recorded.
  if (row < 0 || static_cast<size_t>(row) >= rows.size()) {
    throw std::out_of_range("RecordingView: no row " + std::to_string(row));
  }
  return rows[static_cast<size_t>(row)];
}

void RecordingView::AddFiles(const std::vector<std::string>& paths) {
  // Rows are added without recording a call, as files the test starts with: added image, not
  // repaired, no work folder.
  for (const std::string& p : paths)
    rows.push_back({p, kImageAdded, kRowNotRepaired, {}});
}

bool RecordingView::HasLine(const LogLine& line) const {
  // A line matches only when both its text and its colour are equal.
  return std::find(log.begin(), log.end(), line) != log.end();
}

std::vector<std::string> RecordingView::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& c : calls) {
    if (c.rfind(prefix, 0) == 0)
      found.push_back(c);
  }
  return found;
}

void RecordingView::AppendLog(const std::string& text, Colour colour) {
  log.push_back({text, colour});
  char c[16];
  // The colour is printed as six upper-case hex digits, e.g. 0x9900 gives "0x009900", unlike the
  // lower case of PrintTo.
  std::snprintf(c, sizeof c, "0x%06X", colour);
  Record(std::string("AppendLog ") + c + " " + text);
}

void RecordingView::AppendOutcome(const std::string& path, const std::vector<LogText>& sentences) {
  // A second outcome for the same path replaces the first; the sentences are kept here but are not
  // part of the recorded line.
  outcomes[path] = sentences;
  Record("AppendOutcome " + path);
}

ExistingChoice RecordingView::AskExisting(const std::string& path) {
  // The path is noted and recorded even when no answer was scripted; without one the choice is
  // keep both, with false.
  existing_asked.push_back(path);
  Record("AskExisting " + path);
  if (existing_answers.empty())
    return {ExistingAnswer::KeepBoth, false};
  const ExistingChoice choice = existing_answers.front();
  existing_answers.pop_front();
  return choice;
}

void RecordingView::SetLogText(const std::string& text) {
  // The log is replaced, not appended to: empty text leaves it empty, and any other text becomes a
  // single black line.
  log.clear();
  if (!text.empty())
    log.push_back({text, kBlack});
  Record("SetLogText " + text);
}

void RecordingView::SetInstruction(InstructionKind kind) {
  Record(std::string("SetInstruction ") + InstructionText(kind));
}

void RecordingView::ShowProgressRows(bool f, bool t) {
  // Each bool is printed as 1 or 0.
  Record("ShowProgressRows " + std::to_string(f) + " " + std::to_string(t));
}

void RecordingView::Relayout() {
  Record("Relayout");
}

void RecordingView::ResetEstimate(ProgressBar bar) {
  Record(std::string("ResetEstimate ") + BarName(bar));
}

void RecordingView::SetRange(ProgressBar bar, uint16_t upper) {
  Record(std::string("SetRange ") + BarName(bar) + " " + std::to_string(upper));
}

void RecordingView::SetPos(ProgressBar bar, int position) {
  Record(std::string("SetPos ") + BarName(bar) + " " + std::to_string(position));
}

void RecordingView::SetPreview(const std::string& path, int state) {
  Record("SetPreview " + std::to_string(state) + " " + path);
}

int RecordingView::RowCount() {
  return static_cast<int>(rows.size());
}
std::string RecordingView::RowText(int row) {
  return RowAt(row).text;
}
int32_t RecordingView::RowData(int row) {
  return RowAt(row).data;
}

void RecordingView::SetRowData(int row, int32_t value) {
  RowAt(row).data = value;
  Record("SetRowData " + std::to_string(row) + " " + std::to_string(value));
}

void RecordingView::ReplaceRow(int row, const std::string& text, int image) {
  // Replacing a row resets its data to not repaired and clears its work folder, as for a newly
  // added file.
  RowAt(row) = {text, image, kRowNotRepaired, {}};
  Record("ReplaceRow " + std::to_string(row) + " " + std::to_string(image) + " " + text);
}

void RecordingView::AppendRow(const std::string& text, int image, int32_t data) {
  // Unlike ReplaceRow, the caller's data is kept; only the text goes into the recorded line.
  rows.push_back({text, image, data, {}});
  Record("AppendRow " + text);
}

std::string RecordingView::RowWorkFolder(int row) {
  return RowAt(row).work_folder;
}

void RecordingView::SetRowWorkFolder(int row, const std::string& folder) {
  RowAt(row).work_folder = folder;
  Record("SetRowWorkFolder " + std::to_string(row) + " " + folder);
}

void RecordingView::EnableControl(Control control, bool enable) {
  Record(std::string("EnableControl ") + ControlName(control) + " " + std::to_string(enable));
}

void RecordingView::ShowControl(Control control, bool show) {
  Record(std::string("ShowControl ") + ControlName(control) + " " + std::to_string(show));
}

bool RecordingView::IsChecked(Control) {
  // Which control is asked about is ignored: every check box reads `checked` and every text
  // control reads `destination`.
  return checked;
}
std::string RecordingView::ControlText(Control) {
  return destination;
}
int32_t RecordingView::Flag(EnableFlag flag) {
  // The enumerator's value indexes the three-entry flags array, where every flag starts at 1;
  // reading records nothing.
  return flags[static_cast<int>(flag)];
}

void RecordingView::SetFlag(EnableFlag flag, int32_t value) {
  flags[static_cast<int>(flag)] = value;
  Record(std::string("SetFlag ") + FlagName(flag) + " " + std::to_string(value));
}

int RecordingView::AppMessageBox(BoxOwner owner, const std::string& text, uint32_t style) {
  boxes.push_back({owner, text, style});
  // A scripted answer wins whatever the style; without one, a yes/no box answers Yes and any other
  // box answers OK.
  int answer = style == kBoxQuestionYesNo ? kAnswerYes : kAnswerOk;
  if (!answers.empty()) {
    answer = answers.front();
    answers.pop_front();
  }
  char s[16];
  // The style is printed with at least two hex digits, e.g. style 4 gives "0x04".
  std::snprintf(s, sizeof s, "0x%02X", style);
  Record(std::string("AppMessageBox ") + s + " " + text);
  return answer;
}

}  // namespace zizo::testing
