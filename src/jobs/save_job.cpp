// The save job.
#include "jobs/save_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include "jobs/log_text.h"
#include "jobs/save_row.h"
#include "jobs/view_states.h"
#include "platform/entry_path.h"

namespace zizo {

namespace {

std::string WithSeparator(const std::string& folder) {
  return folder.empty() || folder.back() != '/' ? folder + "/" : folder;
}

// `text` with `quote`, '&' and '>' written as numeric character references, so that it stays
// one attribute value of one tag whatever folder name it holds (the markup's named entities
// are replaced before it is cut into tags; numeric ones in attributes are read after).
std::string AttributeValue(const std::string& text, char quote) {
  std::string escaped;
  for (char c : text) {
    if (c == '&' || c == '>' || c == quote) {
      escaped += "&#" + std::to_string(static_cast<int>(c)) + ";";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// The destination as a link in the completion message. A folder name with an apostrophe would
// end a single-quoted target early and the link would open another folder: such a target is
// quoted with double quotes instead, and any quote of the kind that encloses it, '&' and '>'
// are written as references. A '<' of the shown text is doubled, as the markup escapes it.
std::string DestinationLink(const std::string& typed) {
  const char quote = typed.find('\'') != std::string::npos ? '"' : '\'';
  std::string shown;
  for (char c : typed) {
    shown += c == '<' ? std::string("<<") : std::string(1, c);
  }
  return "<a href=" + std::string(1, quote) + AttributeValue(typed, quote) + quote + ">" + shown +
         "</a>";
}

// "2 of 3 files were saved whole": how many of the repaired files the save tried came out whole.
std::string SavedCount(const SaveRun& run) {
  return std::to_string(run.whole) + " of " + std::to_string(run.attempted) +
         (run.attempted == 1 ? " file was" : " files were") + " saved whole";
}

std::string CompletionMessage(const SaveRun& run, const std::string& typed) {
  const std::vector<std::string>& failures = run.failures;
  if (run.saved == 0 && run.survivors_saved > 0) {
    // No package, but what survived of a file that could not be repaired is there.
    return std::string("File(s) saving process has been completed, but no file was repaired; ") +
           "what survived of " + std::to_string(run.survivors_saved) + " file(s) is saved in:<br>" +
           (failures.empty() ? "" : SaveFailureSummary(failures)) + DestinationLink(typed);
  }
  if (run.saved == 0) {
    // Nothing was written there: no location to show.
    return failures.empty() ? "File(s) saving process has been completed, but no file was saved."
                            : "No file was saved (" + SavedCount(run) +
                                  "); what was not, and why:<br>" + SaveFailureSummary(failures);
  }
  if (failures.empty()) {
    return "File(s) saving process has been completed.Saved file(s) location is:<br>" +
           DestinationLink(typed);
  }
  return "Not everything was saved (" + SavedCount(run) + "); what was not, and why:<br>" +
         SaveFailureSummary(failures) + "Saved file(s) location is:<br>" + DestinationLink(typed);
}

void MarkRowsNotSaved(ViewOps& view, int first, int count) {
  for (int row = first; row < count; ++row) {
    const std::string name = view.RowText(row);
    view.AppendLog(name + " file is not saving as process has been stop by the user.... \r\n",
                   kBlack);
    view.AppendLog(name + " not saved....\r\n", kRed);
    view.AppendLog(kFileSeparator, kBlack);
    view.SetRowData(row, kRowNotRepaired);
  }
}

// A row whose save threw: said in red and counted as not saved.
void RowFailed(SaveRun& run, const std::string& name, const std::string& what) {
  run.params->view->AppendLog(name + " saving of file failed: " + what + "....\r\n", kRed);
  run.failures.push_back(name + ": " + what);
  if (run.params->on_saved) {
    run.params->on_saved(name, false);
  }
}

void SaveRows(SaveRun& run, int count) {
  const JobParams& params = *run.params;
  ViewOps& view = *params.view;
  run.with_media = view.IsChecked(Control::ExtractMediaCheck);
  for (int row = 0; row < count; ++row) {
    run.names.ProtectInput(view.RowText(row));
  }
  for (int row = 0; row < count; ++row) {
    const std::string name = view.RowText(row);
    if (view.RowData(row) == kRowRepaired) {
      if (!KeepsRunning(*params.run_flag)) {
        MarkRowsNotSaved(view, row, count);
        run.failures.push_back("the save was stopped: " + name +
                               " and the files after it are not saved");
        break;
      }
      try {
        SaveRow(run, row, name);
      } catch (const std::exception& error) {
        RowFailed(run, name, error.what());
      } catch (...) {
        RowFailed(run, name, "an unknown error");
      }
    } else {
      // Said in red already by the repair; not a failure of this save.
      view.AppendLog(name + " cannot be saved,as it is not Repaired.\r\n", kRed);
      if (view.RowData(row) == kRowSurvivorsOnly && KeepsRunning(*params.run_flag)) {
        SaveSurvivors(run, row, name);
      }
    }
    view.AppendLog(kFileSeparator, kBlack);
    view.SetPos(ProgressBar::Total, row + 1);
  }
}

}  // namespace

std::string SavedPackagePath(const std::string& destination, const std::string& rowText) {
  return WithSeparator(destination) + "VORNEX_" + FileNamePart(rowText);
}

std::string MediaFolderPath(const std::string& destination, const std::string& rowText) {
  return WithSeparator(destination) + FileNamePart(rowText) + "_MediaContent";
}

bool IsValidDestination(const std::string& destination) {
  struct stat st {};
  return !destination.empty() && ::stat(destination.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void OnSaveFiles(const JobParams& params, const std::function<void()>& start_worker) {
  ViewOps& view = *params.view;
  if (KeepsRunning(*params.run_flag)) {
    view.AppMessageBox(BoxOwner::None, "Please stop the running process before saving the file(s).",
                       kBoxInformationOk);
    return;
  }
  if (!IsValidDestination(view.ControlText(Control::DestinationEdit))) {
    view.AppMessageBox(BoxOwner::None, "Please select a valid folder path.", kBoxInformationOk);
    return;
  }
  params.run_flag->store(1);
  EnableSaveControls(view, false);
  start_worker();
}

int SaveWorker(const JobParams& params) {
  ViewOps& view = *params.view;
  RunFlag& run_flag = *params.run_flag;
  const std::string typed = view.ControlText(Control::DestinationEdit);
  if (!IsValidDestination(typed)) {
    view.AppMessageBox(BoxOwner::None, "Please select a valid folder path.", kBoxInformationOk);
    const bool withdrawn = KeepsRunning(run_flag);  // the command withdrew them for this run
    run_flag.store(0);
    if (withdrawn) {
      EnableSaveControls(view, true);
    }
    return 0;
  }
  int count = 0;
  SaveRun run;
  run.params = &params;
  run.destination = typed;
  run.existing = params.on_existing;
  try {
    run_flag.store(1);
    view.SetPos(ProgressBar::File, 0);
    view.SetPos(ProgressBar::Total, 0);
    EnterSavingState(view);
    count = view.RowCount();
    view.ShowProgressRows(false, true);
    view.Relayout();
    view.ResetEstimate(ProgressBar::Total);
    view.SetRange(ProgressBar::Total, static_cast<uint16_t>(count));
    view.SetPos(ProgressBar::Total, 0);
    SaveRows(run, count);
  } catch (const std::exception& error) {
    // Whatever failed, the rows saved so far stay saved and the job still ends cleanly.
    run.failures.push_back(std::string("the save job: ") + error.what());
  } catch (...) {
    run.failures.push_back("the save job: an unknown error");
  }
  try {
    view.SetPos(ProgressBar::Total, count);
    view.AppendLog("Saving processing completed....\r\n", kBlack);
    view.AppendLog(kJobSeparator, kBlack);
    EnterSavedState(view);
    view.ShowProgressRows(false, false);
    run_flag.store(0);
    view.Relayout();
    view.AppMessageBox(BoxOwner::MainView, CompletionMessage(run, typed), kBoxInformationOk);
  } catch (const std::exception&) {
    // The view could not take the closing lines (it is going away); the rows are saved all the
    // same and each was logged as it was saved.
  }
  run_flag.store(0);
  return 1;
}

}  // namespace zizo
