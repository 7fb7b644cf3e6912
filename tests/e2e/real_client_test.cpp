// Real packages, damaged, repaired and saved by zizo-repair, then opened by a real office
// suite: every saved package must convert to a PDF with the original's page count.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "support/corpus.h"
#include "support/files.h"
#include "support/zip_reader.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& s) {
  return "'" + s + "'";
}

// Pages of a PDF as pdfinfo reports them; -1 when there is no readable PDF.
int PageCount(const fs::path& pdf, const fs::path& scratch) {
  if (!fs::exists(pdf))
    return -1;
  fs::path info = scratch / "pdfinfo.txt";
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

// Converts every file of `inputs` to PDF in `out` with one headless office process.
void ConvertToPdf(const std::vector<fs::path>& inputs, const fs::path& out,
                  const fs::path& profile) {
  std::string command = "timeout 900 soffice -env:UserInstallation=file://" + profile.string() +
                        " --headless --norestore --convert-to pdf --outdir " + Quote(out.string());
  for (const fs::path& input : inputs)
    command += " " + Quote(input.string());
  Shell(command + " >/dev/null 2>&1");
}

TEST(RealClientTest, SavedPackagesOpenWithTheOriginalPageCount) {
  std::vector<fs::path> corpus;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(ZIZO_CORPUS_DIR, error)) {
    std::string ext = item.path().extension().string();
    if (ext == ".pptx" || ext == ".pptm")
      corpus.push_back(item.path());
  }
  if (corpus.empty()) {
    GTEST_SKIP() << "no corpus at " << ZIZO_CORPUS_DIR << ": real-client test skipped";
  }
  if (Shell("command -v soffice >/dev/null && command -v pdfinfo >/dev/null") != 0) {
    GTEST_SKIP() << "soffice or pdfinfo not installed (scripts/setup installs them): "
                    "real-client test skipped";
  }
  TempDir work;
  for (const char* folder : {"damaged", "originals", "saved", "pdf-originals", "pdf-saved"}) {
    fs::create_directories(work.path() / folder);
  }
  std::vector<fs::path> originals, saved;
  std::string files;
  for (const fs::path& file : corpus) {
    std::string archive = ReadFile(file);
    std::string stem = file.stem().string();
    WriteFile(work.path() / "damaged" / (stem + ".zizo"),
              archive.substr(0, CentralDirectoryOffset(archive)));
    files += " " + Quote((work.path() / "damaged" / (stem + ".zizo")).string());
    originals.push_back(work.path() / "originals" / (stem + file.extension().string()));
    fs::copy_file(file, originals.back());
    saved.push_back(work.path() / "saved" / ("VORNEX_" + stem + ".zizo"));
  }
  ASSERT_EQ(Shell(Quote(ZIZO_REPAIR_BINARY) + " --out " + Quote((work.path() / "saved").string()) +
                  files + " >/dev/null 2>&1"),
            0);

  ConvertToPdf(originals, work.path() / "pdf-originals", work.path() / "profile");
  ConvertToPdf(saved, work.path() / "pdf-saved", work.path() / "profile");
  int compared = 0;
  for (size_t i = 0; i < corpus.size(); ++i) {
    SCOPED_TRACE(corpus[i].filename().string());
    std::string stem = corpus[i].stem().string();
    int expected = PageCount(work.path() / "pdf-originals" / (stem + ".pdf"), work.path());
    int got = PageCount(work.path() / "pdf-saved" / ("VORNEX_" + stem + ".pdf"), work.path());
    ASSERT_GT(expected, 0) << "the original itself must convert";
    EXPECT_EQ(got, expected) << "saved package did not open with the same page count";
    ++compared;
  }
  std::cout << "[ office   ] " << compared << " saved packages opened with their page counts\n";
}

}  // namespace
}  // namespace zizo::testing
