// The command-line tool's view: the job log on standard output (coloured on a terminal), the
// two progress bars with their estimates on standard error when it is a terminal, and message
// box texts on standard error.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "jobs/findings_text.h"
#include "jobs/progress_estimate.h"
#include "jobs/view_ops.h"
#include "zip/entry_table.h"

namespace zizo {

class ConsoleView : public ViewOps {
 public:
  ConsoleView(std::FILE* out, std::FILE* err, bool colour, bool show_progress);

  void AppendLog(const std::string& text, Colour colour) override;
  void SetLogText(const std::string& text) override;
  void SetInstruction(InstructionKind) override {}
  void ShowProgressRows(bool show_file_row, bool show_total_row) override;
  void Relayout() override {}
  void ResetEstimate(ProgressBar bar) override;
  void SetRange(ProgressBar bar, uint16_t upper) override;
  void SetPos(ProgressBar bar, int position) override;
  void SetPreview(const std::string&, int) override {}
  int RowCount() override;
  std::string RowText(int row) override;
  int32_t RowData(int row) override;
  void SetRowData(int row, int32_t value) override;
  void ReplaceRow(int row, const std::string& text, int image) override;
  void AppendRow(const std::string& text, int image, int32_t data) override;
  std::string RowWorkFolder(int row) override;
  void SetRowWorkFolder(int row, const std::string& folder) override;
  void EnableControl(Control, bool) override {}
  void ShowControl(Control, bool) override {}
  bool IsChecked(Control) override { return media_; }
  std::string ControlText(Control) override { return destination_; }
  int32_t Flag(EnableFlag flag) override;
  void SetFlag(EnableFlag flag, int32_t value) override;
  int AppMessageBox(BoxOwner owner, const std::string& text, uint32_t style) override;
  // In the log, and the reason on standard error too.
  void SayNotOpened(const std::string& path, const std::string& reason) override;
  EntryTable& Entries() override { return entries_; }

  // What the save job reads from the destination field and the media check box.
  void SetSaveChoices(const std::string& destination, bool media) {
    destination_ = destination;
    media_ = media;
  }

  // Prints `entries` as a table under a heading naming `path`, each part named as the log of
  // the same repair names it.
  void PrintEntryTable(const std::string& path, const EntryTable& entries, SalvageMode mode);

 private:
  struct Row {
    std::string text;
    int image = kImageAdded;
    int32_t data = kRowNotRepaired;
    std::string work_folder;
  };
  struct Bar {
    bool shown = false;
    int upper = 0;
    int position = 0;
    ProgressEstimate estimate;
  };

  Row& RowAt(int row);
  Bar& BarOf(ProgressBar bar) { return bar == ProgressBar::File ? file_bar_ : total_bar_; }
  void ClearStatus();
  void DrawStatus();
  std::string BarText(const char* label, const Bar& bar) const;

  std::mutex mutex_;
  std::FILE* out_;
  std::FILE* err_;
  bool colour_;
  bool show_progress_;
  bool status_drawn_ = false;
  Bar file_bar_;
  Bar total_bar_;
  std::vector<Row> rows_;
  Row scratch_row_;
  int32_t flags_[3] = {1, 1, 1};
  EntryTable entries_;
  std::string destination_;
  bool media_ = false;
};

// Message markup as plain console text: "<br>" breaks the line, other tags are dropped.
std::string MarkupAsText(const std::string& markup);

// `text` safe to print on a terminal: control characters other than line ends become '?'.
std::string PrintableText(const std::string& text);

}  // namespace zizo
