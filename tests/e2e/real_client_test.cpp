// Real packages, damaged, repaired and saved by zizo-repair, then opened by a real office
// suite: every saved package must convert to a PDF with the original's page count and words.
// Both corpora: decks written by other software, and decks the presentation program wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "support/corpus.h"
#include "support/files.h"
#include "support/office.h"
#include "support/zip_reader.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

TEST(RealClientTest, SavedPackagesOpenWithTheOriginalPageCount) {
  std::vector<fs::path> corpus = CorpusFiles(ZIZO_CORPUS_DIR);
  for (const fs::path& deck : CorpusFiles(ZIZO_OFFICE_CORPUS_DIR))
    corpus.push_back(deck);
  if (corpus.empty()) {
    GTEST_SKIP() << "no corpus at " << ZIZO_CORPUS_DIR << ": real-client test skipped";
  }
  if (const std::string reason = OfficeUnavailableReason(); !reason.empty()) {
    GTEST_SKIP() << reason << ": real-client test skipped";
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
    AppendQuoted(files, (work.path() / "damaged" / (stem + ".zizo")).string());
    originals.push_back(work.path() / "originals" / (stem + file.extension().string()));
    fs::copy_file(file, originals.back());
    saved.push_back(work.path() / "saved" / ("VORNEX_" + stem + ".zizo"));
  }
  // The plain scan: the central directory alone was lost, every local header is sound.
  ASSERT_EQ(Shell(Quote(ZIZO_REPAIR_BINARY) + " --plain --out " +
                  Quote((work.path() / "saved").string()) + files + " >/dev/null 2>&1"),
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
    const std::vector<std::string> words =
        PdfWords(work.path() / "pdf-originals" / (stem + ".pdf"), work.path());
    EXPECT_GE(WordRecall(words, PdfWords(work.path() / "pdf-saved" / ("VORNEX_" + stem + ".pdf"),
                                         work.path())),
              1.0)
        << "saved package did not show the original's text";
    ++compared;
  }
  std::cout << "[ office   ] " << compared << " saved packages opened with their page counts\n";
}

}  // namespace
}  // namespace zizo::testing
