// What every view does with a file's outcome unless it shows it its own way.
#include "jobs/view_ops.h"

namespace zizo {

void ViewOps::SayNotOpened(const std::string& path, const std::string& reason) {
  AppendLog(path + " could not be opened: " + reason + "; it is not repaired....\r\n", kRed);
}

ExistingChoice ViewOps::AskExisting(const std::string&) {
  return {ExistingAnswer::KeepBoth, true};
}

void ViewOps::BeginFileLog(const std::string&) {}

void ViewOps::SetStatus(const std::string&) {}

void ViewOps::AppendOutcome(const std::string& path, const std::vector<LogText>& sentences) {
  if (sentences.empty()) {
    return;
  }
  AppendLog(path + " outcome:\r\n", kBlack);
  for (const LogText& sentence : sentences) {
    AppendLog("    " + sentence.text + "\r\n", sentence.colour);
  }
}

}  // namespace zizo
