// The operations through which the jobs and commands reach what the user sees: the log, the
// instruction line, the two progress bars, the preview, the file-list rows, the command
// controls and the message box. Three implementations exist: the desktop view, the console of
// the command-line tool, and a recorder for tests. Every call completes before it returns,
// whichever thread makes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/salvage_mode.h"
#include "jobs/verified_parts.h"
#include "platform/run_flag.h"

namespace zizo {

class EntryTable;
class SalvageStrategy;
struct FileRecord;

// Colours are 0x00BBGGRR values.
using Colour = uint32_t;
inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kGreen = 0x009900;
inline constexpr Colour kRed = 0x0000FF;

// A line of the log, or of a file's plain outcome, with its colour.
struct LogText {
  std::string text;
  Colour colour = kBlack;
};

enum class InstructionKind { Idle, Repairing, Repaired, Saving, Saved };

// The instruction line's text for `kind` ("\n" breaks the line).
const char* InstructionText(InstructionKind kind);

// Preview states: the notice or picture the preview box shows.
enum PreviewState : int {
  kPreviewNoFiles = 0,
  kPreviewFilesSelected = 1,
  kPreviewRepairing = 2,
  kPreviewPickRow = 3,
  kPreviewNoPicture = 4,
  kPreviewNotRepaired = 5,
  kPreviewPicture = 6,  // the picture at the given path; nothing when the path is empty
};

enum class ProgressBar { File, Total };

enum class Control {
  SelectButton,
  RemoveButton,
  RepairButton,
  BrowseButton,
  SaveButton,
  ExtractMediaCheck,
  DestinationEdit,
  StopButton,
};

// The view's enabling flags, which the menu and the accelerators consult.
enum class EnableFlag { Select, Repair, Save };

// File-list row images and item data for the repair status.
inline constexpr int kImageNotRepaired = 0;
inline constexpr int kImageRepaired = 1;
inline constexpr int kImageAdded = 2;
// Repaired, but with parts the machine could not write (a full disk, say): not whole.
inline constexpr int kImageRepairedWithLosses = 3;
inline constexpr int32_t kRowNotRepaired = 0;
inline constexpr int32_t kRowRepaired = 1;
// Not repaired, but its work folder holds pictures, sounds, movies or embedded files that
// survived: the save copies them into the file's media folder.
inline constexpr int32_t kRowSurvivorsOnly = 2;

// Message box styles and results.
inline constexpr uint32_t kBoxInformationOk = 0x40;
inline constexpr uint32_t kBoxQuestionYesNo = 0x24;
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

enum class BoxOwner { None, MainView };

// What becomes of a saved file that would take the name of one already in the destination
// (a copy saved before, which the user may have edited since).
enum class ExistingAnswer {
  Replace,   // the new file takes the name; the old one is gone
  KeepBoth,  // the new file gets the next free numbered name ("VORNEX_deck (2).zizo")
  Skip,      // the file is not saved; the old one stays
};
struct ExistingChoice {
  ExistingAnswer answer = ExistingAnswer::KeepBoth;
  bool forAll = false;  // the same for every later file of this save
};

class ViewOps {
 public:
  virtual ~ViewOps() = default;

  // Log. Texts carry their own "\r\n" line ends.
  virtual void AppendLog(const std::string& text, Colour colour) = 0;
  virtual void SetLogText(const std::string& text) = 0;
  // A word for the status bar while the job does something the log does not show (deleting
  // the last repair's work folders); empty clears it. None by default.
  virtual void SetStatus(const std::string& text);
  // The lines of one file begin: what is logged until its outcome are the part-level details.
  virtual void BeginFileLog(const std::string& path);
  // A file's outcome in plain words, one sentence a line without a line end, after its details
  // and before its verdict. Logged by default under a heading that names the file.
  virtual void AppendOutcome(const std::string& path, const std::vector<LogText>& sentences);

  // Instruction line and layout.
  virtual void SetInstruction(InstructionKind kind) = 0;
  virtual void ShowProgressRows(bool show_file_row, bool show_total_row) = 0;
  virtual void Relayout() = 0;

  // Progress bars. Only the low 16 bits of a range's upper bound travel.
  virtual void ResetEstimate(ProgressBar bar) = 0;
  virtual void SetRange(ProgressBar bar, uint16_t upper) = 0;
  virtual void SetPos(ProgressBar bar, int position) = 0;

  // Preview box: lets go of any picture, takes the state and loads the picture at `path`.
  virtual void SetPreview(const std::string& path, int state) = 0;

  // File-list rows, 0-based, counted at the moment of the call.
  virtual int RowCount() = 0;
  virtual std::string RowText(int row) = 0;
  virtual int32_t RowData(int row) = 0;
  virtual void SetRowData(int row, int32_t value) = 0;
  virtual void ReplaceRow(int row, const std::string& text, int image) = 0;
  virtual void AppendRow(const std::string& text, int image, int32_t data) = 0;
  // The work folder a row was repaired into travels with the row, so removing rows above it
  // never makes a later command use another row's folder. ReplaceRow clears it.
  virtual std::string RowWorkFolder(int row) = 0;
  virtual void SetRowWorkFolder(int row, const std::string& folder) = 0;

  // Command controls and the view's enabling flags.
  virtual void EnableControl(Control control, bool enable) = 0;
  virtual void ShowControl(Control control, bool show) = 0;
  virtual bool IsChecked(Control control) = 0;
  virtual std::string ControlText(Control control) = 0;
  virtual int32_t Flag(EnableFlag flag) = 0;
  virtual void SetFlag(EnableFlag flag, int32_t value) = 0;

  // Message box titled with the product name; returns the answer (kAnswer*).
  virtual int AppMessageBox(BoxOwner owner, const std::string& text, uint32_t style) = 0;
  // The file of the list at `path` could not be opened (it vanished, or was made unreadable,
  // since it was listed): said in red with the system's reason, and the job goes on.
  virtual void SayNotOpened(const std::string& path, const std::string& reason);
  // Asks what to do with the file at `path`, which a save would replace. By default the old
  // file is kept and the new one numbered: nothing is replaced without a word from the user.
  virtual ExistingChoice AskExisting(const std::string& path);

  // The salvaged entries of the file being repaired, held by the view.
  virtual EntryTable& Entries() = 0;
};

// What a repair made of one file.
enum class RepairOutcome {
  Whole,       // every part of the package was recovered whole (or set right)
  WithLosses,  // repaired, but parts were lost to the damage or are kept damaged
  Failed,      // not repaired (not opened, nothing of a presentation, stopped), or a part was
               // lost to the machine
};

// The block handed to a job when it starts.
struct JobParams {
  RunFlag* run_flag = nullptr;  // owned by the main frame
  ViewOps* view = nullptr;
  // Folder that holds the work folders; empty means the shared default (WorkRootPath()).
  std::string work_root;
  // Called after each file's scan with its path and salvaged entries (the command-line
  // tool's --list); may be empty.
  std::function<void(const std::string& path, const EntryTable& entries)> on_scanned;
  // Called after each repaired row's package was or was not written (the command-line
  // tool's exit status); may be empty.
  std::function<void(const std::string& path, bool written)> on_saved;
  // What the save does with files already in the destination under a name it would give;
  // nothing: it asks the view for each.
  std::optional<ExistingAnswer> on_existing;
  // Chosen once per job: the plain scan unless the front end asks for deep salvage, which
  // both do by default.
  SalvageMode mode = SalvageMode::Plain;
  // Called after each file of the repair job with what the repair made of it (the
  // command-line tool's exit status); may be empty.
  std::function<void(const std::string& path, RepairOutcome outcome)> on_repaired;
  // Called after each salvaged file's findings were said, with all of them (the command-line
  // tool's report); may be empty.
  std::function<void(const FileRecord& record)> on_record;
  // How each file is salvaged. Empty: the strategy of `mode`; a test gives a fake one.
  std::shared_ptr<SalvageStrategy> strategy;
  // What deep repairs proved of their work folders, for the saves after them; shared by every
  // copy of these parameters.
  std::shared_ptr<VerifiedParts> verified = std::make_shared<VerifiedParts>();
};

}  // namespace zizo
