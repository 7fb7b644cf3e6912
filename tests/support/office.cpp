// A real office suite for end-to-end checks.
#include "support/office.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace zizo::testing {

namespace fs = std::filesystem;

int Shell(const std::string& command) {
  // std::system returns a wait status; a command ended by a signal is reported as -1 instead of an
  // exit code.
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& s) {
  // Inside single quotes the shell expands nothing, so spaces and $ in paths pass through
  // literally.
  return "'" + s + "'";
}

void AppendQuoted(std::string& command, const std::string& argument) {
  command += ' ';
  command += Quote(argument);
}

std::string OfficeUnavailableReason() {
  // The environment check comes first, so setting ZIZO_SKIP_OFFICE to any value skips the suite
  // even where it is installed.
  if (std::getenv("ZIZO_SKIP_OFFICE") != nullptr)
    return "ZIZO_SKIP_OFFICE is set: the office suite is not used in this run";
  // command -v fails for a missing program and && stops at the first failure, so either program
  // missing gives a non-zero status.
  if (Shell("command -v soffice >/dev/null && command -v pdfinfo >/dev/null") != 0)
    return "soffice or pdfinfo not installed (scripts/setup installs them)";
  return {};
}

bool OfficeAvailable() {
  return OfficeUnavailableReason().empty();
}

int PageCount(const fs::path& pdf, const fs::path& scratch) {
  if (!fs::exists(pdf))
    return -1;
  fs::path info = scratch / "pdfinfo.txt";
  // The report goes to a file in `scratch`, overwritten on each call; any failure of pdfinfo
  // yields -1.
  if (Shell("pdfinfo " + Quote(pdf.string()) + " > " + Quote(info.string()) + " 2>/dev/null") !=
      0) {
    return -1;
  }
  std::ifstream in(info);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Pages:", 0) == 0)
      return std::stoi(line.substr(6));
  }
  return -1;
}

std::vector<std::string> PdfWords(const fs::path& pdf, const fs::path& scratch) {
  std::vector<std::string> words;
  if (!fs::exists(pdf))
    return words;
  fs::path text = scratch / "pdftotext.txt";
  if (Shell("pdftotext -q " + Quote(pdf.string()) + " " + Quote(text.string())) != 0)
    return words;
  std::ifstream in(text);
  std::string word;
  // Words are whitespace-separated runs with punctuation kept, in the order pdftotext wrote them.
  while (in >> word)
    words.push_back(word);
  return words;
}

double WordRecall(const std::vector<std::string>& original,
                  const std::vector<std::string>& recovered) {
  // An empty original counts as fully recalled, which also keeps the division below from dividing
  // by zero.
  if (original.empty())
    return 1.0;
  // `left` counts the recovered words so each one matches at most one original word: original {a,
  // a, b} against recovered {a, c} finds one a and gives 1/3.
  std::map<std::string, int> left;
  for (const std::string& word : recovered)
    ++left[word];
  size_t found = 0;
  for (const std::string& word : original) {
    auto it = left.find(word);
    if (it != left.end() && it->second > 0) {
      --it->second;
      ++found;
    }
  }
  return static_cast<double>(found) / static_cast<double>(original.size());
}

namespace {

void ConvertBatch(const std::vector<fs::path>& inputs, const fs::path& out,
                  const fs::path& profile) {
  // timeout ends the office process after 900 seconds; -env:UserInstallation points it at
  // `profile` as its user folder, and every input goes on the one command line.
  std::string command = "timeout 900 soffice -env:UserInstallation=file://" + profile.string() +
                        " --headless --norestore --convert-to pdf --outdir " + Quote(out.string());
  for (const fs::path& input : inputs)
    AppendQuoted(command, input.string());
  // The exit status is ignored; ConvertToPdf judges success by which PDFs exist afterwards.
  Shell(command + " >/dev/null 2>&1");
}

}  // namespace

void ConvertToPdf(const std::vector<fs::path>& inputs, const fs::path& out,
                  const fs::path& profile) {
  ConvertBatch(inputs, out, profile);
  // A package that brings the office process down ends the batch with it: every file after
  // it gets a process of its own.
  for (const fs::path& input : inputs) {
    // The expected PDF keeps the input's file name with its extension swapped, e.g. in/deck.zizo
    // gives out/deck.pdf; inputs that converted in the batch are not run again.
    if (!fs::exists(out / input.filename().replace_extension(".pdf")))
      ConvertBatch({input}, out, profile);
  }
}

std::set<std::string> FilesNotRepaired(const std::string& log) {
  std::set<std::string> files;
  for (const char* verdict : {" holds no slide or slide master that survived and is not repaired",
                              " holds no presentation parts and is not repaired"}) {
    // Each match of a verdict is traced back to the start of its line, or of the log, and that
    // prefix, the path the log names, goes into the set, which drops repeats; searching on from
    // end + 1 finds every match.
    for (size_t end = log.find(verdict); end != std::string::npos;
         end = log.find(verdict, end + 1)) {
      const size_t start = log.rfind('\n', end);
      files.insert(log.substr(start == std::string::npos ? 0 : start + 1,
                              end - (start == std::string::npos ? 0 : start + 1)));
    }
  }
  return files;
}

}  // namespace zizo::testing
