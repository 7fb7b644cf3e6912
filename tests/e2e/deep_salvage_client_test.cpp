// Deep salvage of real packages damaged in the common ways: rewritten in streaming form (with
// and without descriptor signatures, central directory lost) and cut at 60 % of their length.
// Each is repaired with zizo-repair --deep, saved, and opened in a real office suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <set>

#include "support/corpus.h"
#include "support/damage.h"
#include "support/files.h"
#include "support/office.h"
#include "support/strict_package.h"
#include "support/zip_builder.h"
#include "support/zip_reader.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// The length a truncated package keeps: 60 % of the original.
size_t CutLength(const std::string& archive) {
  return archive.size() * 6 / 10;
}

// Whether the presentation part itself lies wholly in the first `length` bytes: without it
// there is nothing to open, whatever else survived.
bool PresentationSurvives(const std::string& archive, size_t length) {
  for (const EntryExtent& extent : LocalEntryExtents(archive)) {
    if (extent.name == "ppt/presentation.xml")
      return extent.data_end <= length;
  }
  return false;
}

struct Variant {
  const char* tag;
  bool keeps_everything;  // every part must come back byte for byte
};
constexpr Variant kVariants[] = {{"signed", true}, {"bare", true}, {"cut60", false}};

TEST(DeepSalvageClientTest, StreamedAndTruncatedPackagesOpen) {
  std::vector<fs::path> corpus = CorpusFiles(ZIZO_CORPUS_DIR);
  if (corpus.empty()) {
    GTEST_SKIP() << "no corpus at " << ZIZO_CORPUS_DIR << ": deep-salvage client test skipped";
  }
  TempDir work;
  for (const char* folder : {"damaged", "saved", "pdf-originals", "pdf-saved"}) {
    fs::create_directories(work.path() / folder);
  }
  std::string whole_files, cut_files;
  std::vector<fs::path> saved;
  for (const fs::path& file : corpus) {
    const std::string archive = ReadFile(file);
    const std::string stem = file.stem().string();
    const std::string damaged[] = {StreamedForm(archive, Sizes::DescriptorWithSignature),
                                   StreamedForm(archive, Sizes::DescriptorWithoutSignature),
                                   archive.substr(0, CutLength(archive))};
    for (size_t v = 0; v < std::size(kVariants); ++v) {
      const std::string name = stem + "-" + kVariants[v].tag + ".zizo";
      WriteFile(work.path() / "damaged" / name, damaged[v]);
      AppendQuoted(kVariants[v].keeps_everything ? whole_files : cut_files,
                   (work.path() / "damaged" / name).string());
      saved.push_back(work.path() / "saved" / ("VORNEX_" + name));
    }
  }
  const std::string tool =
      Quote(ZIZO_REPAIR_BINARY) + " --deep --out " + Quote((work.path() / "saved").string());
  const std::string whole_log = (work.path() / "whole.txt").string();
  const std::string cut_log = (work.path() / "cut.txt").string();
  ASSERT_EQ(Shell(tool + whole_files + " > " + Quote(whole_log) + " 2>&1"), 0)
      << "streamed packages are repaired whole\n"
      << ReadFile(whole_log);
  // Cut packages lose parts (status 3), and one that holds nothing of a presentation is not
  // repaired (status 1).
  const int cut_status = Shell(tool + cut_files + " > " + Quote(cut_log) + " 2>&1");
  EXPECT_TRUE(cut_status == 1 || cut_status == 3) << cut_status << "\n" << ReadFile(cut_log);
  const std::set<std::string> not_repaired = FilesNotRepaired(ReadFile(cut_log));
  // Streamed packages come back whole, part for part, and every copy opens in a strict reader
  // wherever its original does.
  for (size_t i = 0; i < corpus.size(); ++i) {
    for (size_t v = 0; v < std::size(kVariants); ++v) {
      const fs::path& copy = saved[i * std::size(kVariants) + v];
      if (fs::exists(copy)) {
        EXPECT_EQ(NewStrictBreaksOfFiles(corpus[i], copy), "") << copy.filename();
      }
    }
    const auto original = ReadZipParts(ReadFile(corpus[i]));
    for (size_t v = 0; v < std::size(kVariants); ++v) {
      if (!kVariants[v].keeps_everything)
        continue;
      SCOPED_TRACE(saved[i * std::size(kVariants) + v].filename().string());
      const auto repaired = ReadZipParts(ReadFile(saved[i * std::size(kVariants) + v]));
      for (const auto& [part, content] : original) {
        auto found = repaired.find(part);
        ASSERT_NE(found, repaired.end()) << part << " was lost";
        EXPECT_EQ(found->second.data, content.data) << part << " differs";
      }
    }
  }
  if (const std::string reason = OfficeUnavailableReason(); !reason.empty()) {
    GTEST_SKIP() << reason << ": packages repaired, but not opened";
  }

  ConvertToPdf(corpus, work.path() / "pdf-originals", work.path() / "profile");
  ConvertToPdf(saved, work.path() / "pdf-saved", work.path() / "profile");
  int opened = 0, beyond_help = 0;
  for (size_t i = 0; i < corpus.size(); ++i) {
    const std::string stem = corpus[i].stem().string();
    const std::string archive = ReadFile(corpus[i]);
    const int expected = PageCount(work.path() / "pdf-originals" / (stem + ".pdf"), work.path());
    ASSERT_GT(expected, 0) << stem << ": the original itself must convert";
    for (size_t v = 0; v < std::size(kVariants); ++v) {
      const std::string name = stem + "-" + kVariants[v].tag;
      SCOPED_TRACE(name);
      const int pages =
          PageCount(work.path() / "pdf-saved" / ("VORNEX_" + name + ".pdf"), work.path());
      const bool repaired =
          not_repaired.count((work.path() / "damaged" / (name + ".zizo")).string()) == 0;
      if (kVariants[v].keeps_everything) {
        EXPECT_EQ(pages, expected) << "streamed package did not open with its page count";
      } else if (!repaired) {
        EXPECT_FALSE(fs::exists(work.path() / "saved" / ("VORNEX_" + name + ".zizo")));
        ++beyond_help;
      } else if (PresentationSurvives(archive, CutLength(archive))) {
        EXPECT_GT(pages, 0) << "truncated package did not open";
      } else {
        ++beyond_help;
      }
      opened += pages > 0 ? 1 : 0;
    }
  }
  std::cout << "[ office   ] " << opened << " of " << saved.size()
            << " deep-salvaged packages opened; " << beyond_help
            << " cut before their presentation part ended, or holding no slide and no master\n";
}

}  // namespace
}  // namespace zizo::testing
