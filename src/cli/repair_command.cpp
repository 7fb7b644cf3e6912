// zizo-repair's main job.
#include "cli/repair_command.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <thread>

#include "cli/console_view.h"
#include "cli/json_report.h"
#include "cli/run_folder.h"
#include "jobs/repair_job.h"
#include "jobs/save_job.h"
#include "platform/os_error.h"
#include "platform/temp_files.h"

namespace zizo {

namespace {

std::atomic<RunFlag*> g_run_flag{nullptr};
std::atomic<bool> g_interrupted{false};

// Ctrl+C stops the job the way the Stop button does, and so do a closed terminal and a polite
// kill, so that the private work folder is still removed. The same signal again stops even the
// file in hand, as Exit does in the window; it never ends the process before the work folder
// is gone (SIGKILL does). A reader that goes away (output piped into head) only loses the rest
// of the log.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnInterrupt(int) {
  const bool again = g_interrupted.exchange(true);
  if (RunFlag* flag = g_run_flag.load()) {
    flag->store(again ? kRunFlagExit : 0);
  }
}

class InterruptStops {
 public:
  explicit InterruptStops(RunFlag& flag) {
    g_run_flag.store(&flag);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
      ::sigaction(kStopSignals[i], &action, &previous_[i]);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous_pipe_);
    // A file size limit makes a write fail with EFBIG, which is reported, instead of ending
    // the process.
    ::sigaction(SIGXFSZ, &ignore, &previous_xfsz_);
  }
  ~InterruptStops() {
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
      ::sigaction(kStopSignals[i], &previous_[i], nullptr);
    }
    ::sigaction(SIGPIPE, &previous_pipe_, nullptr);
    ::sigaction(SIGXFSZ, &previous_xfsz_, nullptr);
    g_run_flag.store(nullptr);
  }

 private:
  struct sigaction previous_[std::size(kStopSignals)]{};
  struct sigaction previous_pipe_ {};
  struct sigaction previous_xfsz_ {};
};

std::string FullPath(const std::string& file) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(file, error);
  return error ? file : full.lexically_normal().string();
}

// Runs `worker` on a thread of its own, as the desktop program does, and waits for it.
void RunJob(const std::function<void(const std::function<void()>&)>& command,
            const std::function<void()>& worker) {
  std::thread thread;
  command([&] { thread = std::thread(worker); });
  if (thread.joinable()) {
    thread.join();
  }
}

}  // namespace

int RunRepairCommand(const CliOptions& options, std::FILE* out, std::FILE* err) {
  if (!options.out.empty() && !IsValidDestination(options.out)) {
    std::fprintf(err, "zizo-repair: %s: not a folder. Please select a valid folder path.\n",
                 PrintableText(options.out).c_str());
    return kExitUsage;
  }
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && *tmpdir != '\0') {
    std::error_code error;
    if (!std::filesystem::is_directory(tmpdir, error)) {
      std::fprintf(err,
                   "zizo-repair: TMPDIR names %s, which is not a folder; work folders go "
                   "into %s\n",
                   PrintableText(tmpdir).c_str(), PrintableText(TempFolder().string()).c_str());
    }
  }
  // Work folders of runs that were killed (and so never removed theirs) go first.
  RemoveAbandonedRunFolders(TempFolder());
  std::string error;
  // A private folder for this run's work root, so a desktop session's work folders are never
  // touched.
  std::unique_ptr<RunFolder> run_folder = RunFolder::Create(TempFolder(), error);
  if (!run_folder) {
    std::fprintf(err, "zizo-repair: cannot create a work folder in %s: %s\n",
                 PrintableText(TempFolder().string()).c_str(), error.c_str());
    return kExitFailure;
  }
  const std::string& base = run_folder->Path();

  ConsoleView view(out, err, ::isatty(::fileno(out)) == 1, ::isatty(::fileno(err)) == 1);
  std::vector<std::string> rows;
  for (const std::string& file : options.files) {
    rows.push_back(FullPath(file));
    view.AppendRow(rows.back(), kImageAdded, kRowNotRepaired);
  }
  JsonReport report(rows, options.mode);

  RunFlag run_flag{0};
  JobParams params;
  params.run_flag = &run_flag;
  params.view = &view;
  params.work_root = base + "/ptmTmp";
  params.mode = options.mode;
  // Nothing of the destination is replaced unless the user asks for it.
  params.on_existing = options.overwrite ? ExistingAnswer::Replace : ExistingAnswer::KeepBoth;
  if (!options.report.empty()) {
    params.on_record = [&report](const FileRecord& record) { report.Record(record); };
  }
  if (options.list) {
    const SalvageMode mode = options.mode;
    params.on_scanned = [&view, mode](const std::string& path, const EntryTable& entries) {
      view.PrintEntryTable(path, entries, mode);
    };
  }

  // The worst of what the repair made of each file: whole, repaired with losses to the
  // damage, or a failure.
  RepairOutcome worst = RepairOutcome::Whole;
  params.on_repaired = [&worst, &report](const std::string& path, RepairOutcome outcome) {
    worst = std::max(worst, outcome);
    report.Repaired(path, outcome);
  };

  bool all_saved = true;
  params.on_saved = [&all_saved, &report](const std::string& path, bool written) {
    all_saved = all_saved && written;
    report.Saved(path, written);
  };

  bool all_repaired = true, any_repaired = false, save_ran = false;
  int survivors = 0;  // files not repaired whose pictures and embedded files survived
  {
    InterruptStops interrupt(run_flag);
    RunJob([&](const std::function<void()>& start) { OnRepairFiles(params, start); },
           [&params] { RepairWorker(params); });
    for (int row = 0; row < view.RowCount(); ++row) {
      all_repaired = all_repaired && view.RowData(row) == kRowRepaired;
      any_repaired = any_repaired || view.RowData(row) == kRowRepaired;
      survivors += view.RowData(row) == kRowSurvivorsOnly ? 1 : 0;
    }
    // After Ctrl+C nothing more is started, and a save of nothing is no save.
    if (!options.out.empty() && !g_interrupted.load() && (any_repaired || survivors > 0)) {
      save_ran = true;
      view.SetSaveChoices(options.out, options.media);
      RunJob([&](const std::function<void()>& start) { OnSaveFiles(params, start); },
             [&params] { SaveWorker(params); });
    }
  }
  const bool interrupted = g_interrupted.load();
  const bool saved = options.out.empty() || (all_saved && any_repaired && !interrupted);
  if (interrupted) {
    std::fprintf(err, "zizo-repair: stopped by a signal: %s\n",
                 save_ran ? "the save was stopped; what the log does not call saved is not"
                 : options.out.empty() ? "what the log does not call repaired is not"
                                       : "what the log does not call repaired is not, and "
                                         "nothing was saved");
  } else if (!options.out.empty() && !any_repaired && survivors > 0) {
    std::fprintf(err,
                 "zizo-repair: no file was repaired, so no package was saved; the log says "
                 "where what survived of them is\n");
  } else if (!options.out.empty() && !any_repaired) {
    std::fprintf(err, "zizo-repair: no file was repaired, so nothing was saved\n");
  } else if (options.out.empty() && survivors > 0 && !options.keep_work) {
    std::fprintf(err,
                 "zizo-repair: what survived of the files not repaired is in their work "
                 "folders, removed at the end of the run: --out DIR saves it, --keep-work "
                 "keeps it\n");
  } else if (options.out.empty() && any_repaired && !options.keep_work) {
    std::fprintf(err,
                 "zizo-repair: nothing was saved: the repaired files were in work folders "
                 "under %s, removed at the end of the run; --out DIR saves them, --keep-work "
                 "keeps the folders\n",
                 PrintableText(params.work_root).c_str());
  }
  if (options.mode == SalvageMode::Plain && worst == RepairOutcome::WithLosses) {
    std::fprintf(err,
                 "zizo-repair: the plain scan left out parts it found, whose data did not fit "
                 "their sizes or had none; --deep recovers what it can and says what is lost\n");
  }

  if (options.keep_work) {
    run_folder->Keep();
    std::fprintf(out, "Work folders are kept in %s\n", params.work_root.c_str());
    for (int row = 0; row < view.RowCount(); ++row) {
      std::string folder = view.RowWorkFolder(row);
      if (!folder.empty()) {
        std::fprintf(out, "  %s\n", PrintableText(folder).c_str());
      }
    }
  } else {
    run_folder->Remove();
  }
  if (!options.report.empty()) {
    if (std::error_code error = WriteReportFile(options.report, report.Text())) {
      std::fprintf(err, "zizo-repair: the report %s could not be written: %s\n",
                   PrintableText(options.report).c_str(), OsErrorText(error).c_str());
      return kExitFailure;
    }
  }
  // A job stopped by the user is no job done, whatever the file in hand came to.
  if (interrupted || !all_repaired || !saved || worst == RepairOutcome::Failed) {
    return kExitFailure;
  }
  return worst == RepairOutcome::WithLosses ? kExitRepairedWithLosses : kExitWhole;
}

}  // namespace zizo
