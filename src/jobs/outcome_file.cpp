// The outcome of a file's repair kept as text beside its work folder.
#include "jobs/outcome_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "platform/atomic_file.h"

namespace zizo {

namespace {

std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

}  // namespace

std::string OutcomeFilePath(const std::string& folder) {
  // Named for the folder by a hash, not by its name: a work folder's name may be as long as a
  // file name can be, and the outcome's must fit too.
  const size_t slash = folder.rfind('/');
  const std::string parent =
      slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(folder));
  return parent + "/.outcome-" + hash + ".txt";
}

std::string OutcomeFileText(const std::string& path, const std::vector<LogText>& sentences,
                            const std::vector<LogText>& details) {
  std::string text = "What the repair of " + path + " recovered\n\n";
  for (const LogText& sentence : sentences)
    text += sentence.text + "\n";
  if (!details.empty()) {
    text += "\nEvery part that was not simply whole:\n";
    for (const LogText& line : details)
      text += WithoutLineEnd(line.text) + "\n";
  }
  return text;
}

namespace {

std::error_code WriteWhole(const std::string& path, const std::string& text) {
  const int error = WriteWholeFile(path, text);
  return {error, std::generic_category()};
}

}  // namespace

std::error_code WriteOutcomeFile(const std::string& folder, const std::string& text) {
  return WriteWhole(OutcomeFilePath(folder), text);
}

std::string OutcomeFileName(const std::string& packagePath) {
  return packagePath + ".txt";
}

bool HasOutcomeFile(const std::string& folder) {
  std::error_code error;
  return !folder.empty() && std::filesystem::is_regular_file(OutcomeFilePath(folder), error);
}

std::error_code SaveOutcomeFile(const std::string& folder, const std::string& packagePath) {
  std::ifstream in(OutcomeFilePath(folder), std::ios::binary);
  if (!in)
    return {errno != 0 ? errno : ENOENT, std::generic_category()};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad())
    return {EIO, std::generic_category()};
  return WriteWhole(OutcomeFileName(packagePath), text.str());
}

}  // namespace zizo
