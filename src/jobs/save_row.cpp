// Saving one repaired row.
#include "jobs/save_row.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "jobs/log_text.h"
#include "jobs/outcome_file.h"
#include "jobs/save_job.h"
#include "jobs/verified_parts.h"
#include "jobs/work_root.h"
#include "package/folder_packer.h"
#include "package/media_files.h"
#include "platform/entry_path.h"
#include "platform/os_error.h"

namespace zizo {

namespace {

// "part NAME is left out of the package: REASON", as the log and the closing message say it.
std::string LeftOutText(const PartFailure& part) {
  std::string reason;
  switch (part.error) {
    case ENAMETOOLONG:
      reason = "its name is longer than a package can hold";
      break;
    case EILSEQ:
      reason = "its name has a character a package cannot spell";
      break;
    default:
      reason = OsErrorText(part.error);
      break;
  }
  return "part " + part.entryName + " is left out of the package: " + reason;
}

// "picture NAME could not be copied: REASON".
std::string PictureFailureText(const PartFailure& picture) {
  return "picture " + picture.entryName + " could not be copied: " + OsErrorText(picture.error);
}

std::string MediaFolderReason(int error) {
  switch (error) {
    case ELOOP:
      return "it is a symbolic link, which is never followed";
    case ENOTDIR:
      return "it is not a folder";
    default:
      return OsErrorText(error);
  }
}

// Says why `name`'s plain package name was passed over for `choice`.
void LogNumberedName(ViewOps& view, const std::string& name, const SaveNames::Choice& choice) {
  const std::string plain = "VORNEX_" + FileNamePart(name);
  const std::string why = choice.plainName == SaveNames::Taken::ByAnInput
                              ? " is a file of the list"
                              : " was saved by this job";
  view.AppendLog(
      name + " is saved as VORNEX_" + choice.fileName + ", as " + plain + why + "....\r\n", kBlack);
}

enum class Saved { Whole, Partly, Not };

// Says why the parts the repair verified were compressed anew all the same.
void LogInputCheck(ViewOps& view, const std::string& name, const PackResult& packed) {
  switch (packed.input) {
    case InputCheck::Changed:
      view.AppendLog(
          name + " was changed after the repair, so every part is compressed anew....\r\n", kBlack);
      break;
    case InputCheck::Unreadable:
      view.AppendLog(name + " cannot be read again (" + OsErrorText(packed.input_error) +
                         "), so every part is compressed anew....\r\n",
                     kBlack);
      break;
    case InputCheck::NotAsked:
    case InputCheck::Same:
      break;
  }
}

// Packs the row's work folder. After a deep repair, the parts it verified are copied from the
// input as they are.
Saved SavePackage(SaveRun& run, const std::string& name, const std::string& work_folder,
                  const std::string& package_path) {
  const JobParams& params = *run.params;
  ViewOps& view = *params.view;
  std::optional<VerifiedStreams> verified;
  if (params.mode == SalvageMode::Deep && params.verified) {
    verified = params.verified->For(work_folder);
  }
  PackOptions options;
  options.verified = verified ? &*verified : nullptr;
  options.scratch_folder = JobWorkRoot(params);
  options.run_flag = params.run_flag;
  FolderPacker packer;
  const PackResult packed = packer.PackFolder(work_folder, package_path, options);
  if (packed.stopped) {
    view.AppendLog(name + " package " + package_path +
                       " is not saved: the save was stopped while it was written....\r\n",
                   kRed);
    run.failures.push_back(name + ": the save was stopped while it was written");
    return Saved::Not;
  }
  LogInputCheck(view, name, packed);
  for (const PartFailure& part : packed.leftOut) {
    view.AppendLog(name + " " + LeftOutText(part) + "....\r\n", kRed);
  }
  if (!packed) {
    // A work folder that is gone (or a row that never had one) is no folder to pack.
    const std::string reason =
        packed.error != 0 ? OsErrorText(packed.error) : "its repaired parts are gone";
    view.AppendLog(
        name + " package " + package_path + " could not be written: " + reason + "....\r\n", kRed);
    run.failures.push_back(name + ": " + reason);
    return Saved::Not;
  }
  run.names.Wrote(package_path);
  if (!packed.leftOut.empty()) {
    run.failures.push_back(name + ": " + LeftOutText(packed.leftOut.front()));
    return Saved::Partly;
  }
  return Saved::Whole;
}

// Copies the row's pictures into its media folder; false when one could not be copied.
bool SaveMedia(SaveRun& run, const std::string& name, const std::string& work_folder,
               const std::string& media) {
  ViewOps& view = *run.params->view;
  int error = 0;
  UniqueFd folder = OpenMediaFolder(media, error);
  if (!folder.Valid()) {
    const std::string reason = MediaFolderReason(error);
    view.AppendLog(name + " Media extraction failed: " + media + ": " + reason + "....\r\n", kRed);
    run.failures.push_back(media + ": " + reason);
    return false;
  }
  std::vector<PartFailure> failures;
  if (!work_folder.empty()) {
    failures = CopyMediaFiles(work_folder, folder.Get());
  }
  for (const PartFailure& picture : failures) {
    view.AppendLog(name + " " + PictureFailureText(picture) + "....\r\n", kRed);
  }
  if (!failures.empty()) {
    view.AppendLog(name + " Media extraction is incomplete....\r\n", kRed);
    view.AppendLog(name + " " + media + " holds only the pictures copied before....\r\n", kRed);
    run.failures.push_back(name + ": " + PictureFailureText(failures.front()) + "; " +
                           FileNamePart(media) + " holds only the pictures copied before");
    return false;
  }
  if (::rmdir(media.c_str()) == 0) {
    view.AppendLog(name + " no media content is present in the file....\r\n", kBlack);
  } else {
    view.AppendLog(name + " Media extraction is done....\r\n", kBlack);
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// What to do with the file already at `path`: the answer given for all, else the user's.
ExistingAnswer AnswerFor(SaveRun& run, const std::string& path) {
  if (run.existing) {
    return *run.existing;
  }
  const ExistingChoice choice = run.params->view->AskExisting(path);
  if (choice.forAll) {
    run.existing = choice.answer;
  }
  return choice.answer;
}

// The name the row's package is saved under, or nothing when the user keeps the file that is
// there and this one is not saved. A name of the list or of this job is never replaced; a file
// that was there before the save is replaced only when the user says so.
std::optional<std::string> PackageNameFor(SaveRun& run, const std::string& name) {
  ViewOps& view = *run.params->view;
  const SaveNames::Choice choice = run.names.NameFor(run.destination, name);
  if (choice.shortened) {
    view.AppendLog(name + " is saved as VORNEX_" + choice.fileName +
                       ": its whole name is longer than a file name may be....\r\n",
                   kBlack);
  }
  if (choice.plainName != SaveNames::Taken::No) {
    LogNumberedName(view, name, choice);
  }
  const std::string package = SavedPackagePath(run.destination, choice.fileName);
  if (!Exists(package)) {
    return choice.fileName;
  }
  const std::string plain = "VORNEX_" + choice.fileName;
  switch (AnswerFor(run, package)) {
    case ExistingAnswer::Replace:
      view.AppendLog(name + " replaces " + plain + ", which was in the folder....\r\n", kBlack);
      return choice.fileName;
    case ExistingAnswer::KeepBoth: {
      const std::string numbered = run.names.FreeNameFor(run.destination, name);
      view.AppendLog(name + " is saved as VORNEX_" + numbered + ", as " + plain +
                         " is in the folder already and is kept....\r\n",
                     kBlack);
      return numbered;
    }
    case ExistingAnswer::Skip:
      break;
  }
  view.AppendLog(name + " is not saved: " + plain + " is in the folder already and is kept....\r\n",
                 kRed);
  run.failures.push_back(name + ": not saved, as " + plain + " was in the folder and is kept");
  return std::nullopt;
}

// Puts the outcome of a repair that lost parts beside its package, so that whoever opens the
// folder later still reads what is missing. False when it could not be written.
bool SaveOutcome(SaveRun& run, const std::string& name, const std::string& work_folder,
                 const std::string& package) {
  if (!HasOutcomeFile(work_folder)) {
    return true;
  }
  ViewOps& view = *run.params->view;
  if (std::error_code error = SaveOutcomeFile(work_folder, package)) {
    view.AppendLog(name + " what was lost could not be written beside the package: " +
                       OsErrorText(error) + "....\r\n",
                   kRed);
    run.failures.push_back(name + ": " + FileNamePart(OutcomeFileName(package)) + ": " +
                           OsErrorText(error));
    return false;
  }
  view.AppendLog(
      name + " what was lost is written in " + FileNamePart(OutcomeFileName(package)) + "....\r\n",
      kBlack);
  return true;
}

}  // namespace

void SaveRow(SaveRun& run, int row, const std::string& name) {
  ViewOps& view = *run.params->view;
  ++run.attempted;
  view.AppendLog(name + " saving of file starts....\r\n", kBlack);
  // The folder the row was repaired into, wherever the row has moved since.
  const std::string work_folder = view.RowWorkFolder(row);
  const std::optional<std::string> file_name = PackageNameFor(run, name);
  if (!file_name) {
    view.AppendLog(name + " saving of file failed....\r\n", kRed);
    if (run.params->on_saved) {
      run.params->on_saved(name, false);
    }
    return;
  }
  const std::string package = SavedPackagePath(run.destination, *file_name);
  Saved saved = SavePackage(run, name, work_folder, package);
  if (saved != Saved::Not && !SaveOutcome(run, name, work_folder, package) &&
      saved == Saved::Whole) {
    saved = Saved::Partly;
  }
  // A save stopped within this file copies none of its pictures either.
  if (run.with_media && !StopsFileInHand(*run.params->run_flag) &&
      !SaveMedia(run, name, work_folder, MediaFolderPath(run.destination, *file_name)) &&
      saved == Saved::Whole) {
    saved = Saved::Partly;
  }
  switch (saved) {
    case Saved::Whole:
      view.AppendLog(name + " saving of file done....\r\n", kGreen);
      break;
    case Saved::Partly:
      view.AppendLog(name + " saving of file is incomplete....\r\n", kRed);
      break;
    case Saved::Not:
      view.AppendLog(name + " saving of file failed....\r\n", kRed);
      break;
  }
  run.saved += saved == Saved::Not ? 0 : 1;
  const bool whole = saved == Saved::Whole;
  run.whole += whole ? 1 : 0;
  if (run.params->on_saved) {
    run.params->on_saved(name, whole);
  }
}

void SaveSurvivors(SaveRun& run, int row, const std::string& name) {
  ViewOps& view = *run.params->view;
  const std::string work_folder = view.RowWorkFolder(row);
  const std::string media = MediaFolderPath(run.destination, name);
  int error = 0;
  UniqueFd folder = OpenMediaFolder(media, error);
  if (!folder.Valid()) {
    const std::string reason = MediaFolderReason(error);
    view.AppendLog(
        name + " what survived could not be saved: " + media + ": " + reason + "....\r\n", kRed);
    run.failures.push_back(media + ": " + reason);
    return;
  }
  const FilesCopied copied = CopyUsableFiles(work_folder, folder.Get());
  for (const PartFailure& file : copied.failures) {
    view.AppendLog(name + " file " + file.entryName +
                       " could not be copied: " + OsErrorText(file.error) + "....\r\n",
                   kRed);
  }
  if (!copied.failures.empty()) {
    run.failures.push_back(name + ": file " + copied.failures.front().entryName +
                           " could not be copied: " + OsErrorText(copied.failures.front().error));
  }
  if (copied.copied == 0) {
    ::rmdir(media.c_str());
    return;
  }
  view.AppendLog(name + " is not repaired; " + std::to_string(copied.copied) +
                     (copied.copied == 1 ? " file that survived (a picture, sound, movie or "
                                           "embedded file) is saved in "
                                         : " files that survived (pictures, sounds, movies and "
                                           "embedded files) are saved in ") +
                     media + "....\r\n",
                 kRed);
  ++run.survivors_saved;
}

std::string SaveFailureSummary(const std::vector<std::string>& failures) {
  constexpr size_t kShown = 5;
  std::string summary;
  for (size_t i = 0; i < failures.size() && i < kShown; ++i) {
    summary += failures[i] + "<br>";
  }
  if (failures.size() > kShown) {
    summary += "and " + std::to_string(failures.size() - kShown) + " more (see the log)<br>";
  }
  return summary;
}

}  // namespace zizo
