// Real packages written by other software: each one, its central directory and end record cut
// off, is repaired into a work folder whose parts equal the original's parts byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "jobs/repair_job.h"
#include "support/corpus.h"
#include "support/files.h"
#include "support/recording_view.h"
#include "support/zip_reader.h"
#include "workspace/content_types.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

TEST(CorpusRepairTest, EveryPartOfEveryPackageIsRecovered) {
  std::vector<fs::path> corpus = CorpusFiles(ZIZO_CORPUS_DIR);
  if (corpus.empty()) {
    GTEST_SKIP() << "no corpus at " << ZIZO_CORPUS_DIR << ": end-to-end corpus test skipped";
  }
  TempDir tmp;
  ScopedTmpDir scoped(tmp.path());
  TempDir inputs;
  RecordingView view;
  std::vector<std::map<std::string, ZipPart>> originals;
  std::vector<std::string> damaged_bytes;
  for (const fs::path& file : corpus) {
    std::string archive = ReadFile(file);
    originals.push_back(ReadZipParts(archive));
    // Keeping only the bytes before the central directory offset drops the central directory and
    // end record, so only the local entries are left for the repair to find.
    damaged_bytes.push_back(archive.substr(0, CentralDirectoryOffset(archive)));
    std::string damaged = inputs / (file.stem().string() + ".zizo");
    WriteFile(damaged, damaged_bytes.back());
    view.AddFiles({damaged});
  }
  RunFlag run{0};
  JobParams params{&run, &view, {}, {}};
  // One repair runs over every file added to the view. The checks below read row i as corpus file
  // i, so they rely on rows staying in the order the files were added.
  OnRepairFiles(params, [&] { RepairWorker(params); });

  for (size_t i = 0; i < corpus.size(); ++i) {
    SCOPED_TRACE(corpus[i].filename().string());
    EXPECT_EQ(view.rows[i].data, kRowRepaired);
    // The repair must leave its input file untouched and write only into the row's work folder.
    EXPECT_EQ(ReadFile(view.rows[i].text), damaged_bytes[i]) << "input unchanged";
    std::map<std::string, std::string> repaired = ReadTree(view.rows[i].work_folder);
    for (const auto& [name, part] : originals[i]) {
      ASSERT_GT(part.data.size(), 0u) << name << ": every corpus part has content";
      auto found = repaired.find(name);
      ASSERT_NE(found, repaired.end()) << name << " missing";
      // A content types part shorter than the template is not expected back as it was, but
      // replaced by the template.
      if (name == kContentTypesName && part.data.size() < kContentTypesTemplateSize) {
        EXPECT_EQ(found->second, ContentTypesTemplate()) << "short content types replaced";
      } else {
        EXPECT_TRUE(found->second == part.data) << name << " differs";
      }
    }
    // Every original name was found above and map keys are unique, so equal sizes mean the folder
    // holds no extra file.
    EXPECT_EQ(repaired.size(), originals[i].size()) << "no extra files";
  }
  std::cout << "[ corpus   ] " << corpus.size() << " packages repaired and compared\n";
}

}  // namespace
}  // namespace zizo::testing
