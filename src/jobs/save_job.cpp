// The save job.
#include "jobs/save_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include "jobs/log_text.h"
#include "jobs/view_states.h"
#include "package/folder_packer.h"
#include "package/media_files.h"
#include "platform/entry_path.h"

namespace zizo {

namespace {

std::string WithSeparator(const std::string& folder) {
  return folder.empty() || folder.back() != '/' ? folder + "/" : folder;
}

// Packs row `row` and, when asked, copies its pictures; logs the row's lines.
void SaveRow(const JobParams& params, int row, const std::string& name,
             const std::string& destination, bool with_media) {
  ViewOps& view = *params.view;
  view.AppendLog(name + " saving of file starts....\r\n", kBlack);
  // The folder the row was repaired into, wherever the row has moved since.
  const std::string work_folder = view.RowWorkFolder(row);
  FolderPacker packer;
  const bool written =
      !work_folder.empty() && packer.PackFolder(work_folder, SavedPackagePath(destination, name));
  if (with_media) {
    const std::string media = MediaFolderPath(destination, name);
    ::mkdir(media.c_str(), 0755);
    if (!work_folder.empty()) {
      CopyMediaFiles(work_folder, media);
    }
    if (::rmdir(media.c_str()) == 0) {
      view.AppendLog(name + " no media content is present in the file....\r\n", kBlack);
    } else {
      view.AppendLog(name + " Media extraction is done....\r\n", kBlack);
    }
  }
  if (written) {
    view.AppendLog(name + " saving of file done....\r\n", kGreen);
  } else {
    view.AppendLog(name + " saving of file failed....\r\n", kRed);
  }
  if (params.on_saved) {
    params.on_saved(name, written);
  }
}

// The destination as a link in the completion message. A folder name with an apostrophe would
// end a single-quoted target early and the link would open another folder: such a target is
// quoted with double quotes instead.
std::string DestinationLink(const std::string& typed) {
  const bool apostrophe = typed.find('\'') != std::string::npos;
  const std::string quote = apostrophe && typed.find('"') == std::string::npos ? "\"" : "'";
  return "<a href=" + quote + typed + quote + ">" + typed + "</a>";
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

void SaveRows(const JobParams& params, const std::string& destination, int count) {
  ViewOps& view = *params.view;
  const bool with_media = view.IsChecked(Control::ExtractMediaCheck);
  for (int row = 0; row < count; ++row) {
    const std::string name = view.RowText(row);
    if (view.RowData(row) == kRowRepaired) {
      if (params.run_flag->load() == 0) {
        MarkRowsNotSaved(view, row, count);
        break;
      }
      try {
        SaveRow(params, row, name, destination, with_media);
      } catch (...) {
        view.AppendLog(name + " saving of file failed....\r\n", kRed);
        if (params.on_saved) {
          params.on_saved(name, false);
        }
      }
    } else {
      view.AppendLog(name + " cannot be saved,as it is not Repaired.\r\n", kRed);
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
  if (params.run_flag->load() == 1) {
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
    if (run_flag.exchange(0) == 1) {
      EnableSaveControls(view, true);  // the command had withdrawn them for this run
    }
    return 0;
  }
  int count = 0;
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
    SaveRows(params, typed, count);
  } catch (...) {
    // Whatever failed, the rows saved so far stay saved and the job still ends cleanly.
  }
  try {
    view.SetPos(ProgressBar::Total, count);
    view.AppendLog("Saving processing completed....\r\n", kBlack);
    view.AppendLog(kJobSeparator, kBlack);
    EnterSavedState(view);
    view.ShowProgressRows(false, false);
    run_flag.store(0);
    view.Relayout();
    view.AppMessageBox(BoxOwner::MainView,
                       "File(s) saving process has been completed.Saved file(s) location is:<br>" +
                           DestinationLink(typed),
                       kBoxInformationOk);
  } catch (...) {
  }
  run_flag.store(0);
  return 1;
}

}  // namespace zizo
