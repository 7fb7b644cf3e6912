// Scanning one listed file.
#include "jobs/file_scan.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/os_error.h"

namespace zizo {

namespace {

// Why an input could not be opened, in words that fit what the open refuses.
std::string OpenFailureText(int error) {
  switch (error) {
    case EINVAL:  // a FIFO, a device or a socket
      return "it is not a regular file";
    case EWOULDBLOCK:  // the shared lock waits for nobody
      return "another program holds it locked for writing";
    default:
      return OsErrorText(error);
  }
}

// Makes the work folder; 0, or the errno of why it cannot hold the file's parts (a name too
// long for the file system, no space, a file in its place).
int MakeWorkFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) == 0) {
    return 0;
  }
  const int error = errno;
  struct stat status {};
  if (error == EEXIST && ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return 0;
  }
  return error == EEXIST ? ENOTDIR : error;
}

}  // namespace

bool SalvageScan(ViewOps& view, const std::string& path, const RunFlag& run_flag,
                 SalvageStrategy& strategy, const std::string& workFolder, ExclusiveFile& input,
                 ScanEnd* end) {
  std::error_code error;
  if (!input.Open(path, error, FileSharing::Readers)) {
    view.SayNotOpened(path, OpenFailureText(error.value()));
    if (end != nullptr) {
      end->notOpened = true;
    }
    return false;
  }
  view.AppendLog(path + " file is open....\r\n", kBlack);
  {
    ScanSource probe(input.Fd(), input.Size());
    if (std::optional<ForeignFile> foreign = RecogniseForeignFile(
            probe, std::filesystem::path(path).filename().string(), run_flag)) {
      view.AppendLog(path + " file is closed....\r\n", kBlack);
      input.Close();
      if (end != nullptr) {
        end->whole = true;
        end->foreign = std::move(foreign);
      }
      return true;
    }
    if (end != nullptr) {
      end->transfer = ReadTransferMarks(probe, run_flag);
    }
  }
  if (const int error = workFolder.empty() ? 0 : MakeWorkFolder(workFolder); error != 0) {
    // Nothing could be kept: the file is not scanned, and the machine's reason is said as the
    // other failures of the file system are.
    view.AppendLog(path + " could not be repaired: its work folder " + workFolder +
                       " could not be made: " + OsErrorText(error) + "....\r\n",
                   kRed);
    view.AppMessageBox(BoxOwner::None, workFolder + ": " + OsErrorText(error), kBoxInformationOk);
    input.Close();
    return false;
  }
  {
    ScanSource source(input.Fd(), input.Size());
    const bool whole = strategy.Scan(view, source, workFolder, run_flag);
    if (end != nullptr) {
      end->whole = whole;
    }
  }
  view.AppendLog(path + " file is extracted....\r\n", kBlack);
  view.AppendLog(path + " file is closed....\r\n", kBlack);
  return true;
}

bool SalvageScan(ViewOps& view, const std::string& path, const JobParams& params) {
  ExclusiveFile input;
  return SalvageScan(view, path, *params.run_flag, *StrategyOf(params), std::string(), input);
}

}  // namespace zizo
