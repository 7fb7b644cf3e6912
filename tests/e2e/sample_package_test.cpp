// The demo's sample: its damaged copy repairs to every part but the corrupted one.
#include "support/sample_package.h"

#include <gtest/gtest.h>

#include "jobs/repair_job.h"
#include "support/files.h"
#include "support/recording_view.h"
#include "support/zip_reader.h"
#include "workspace/content_types.h"

namespace zizo::testing {
namespace {

// Both strings are handed to the sample builder, and the finished archive read back gives the 20
// parts that every repaired part is compared with.
TEST(SamplePackageTest, DamagedSampleLosesOnlyTheCorruptedPart) {
  ZipBuilder package = BuildSamplePackage({"\xFF\xD8\xFF thumbnail", "\x89PNG picture"});
  auto original = ReadZipParts(package.Finish());
  ASSERT_EQ(original.size(), 20u);

  TempDir inputs;
  TempDir tmp;
  ScopedTmpDir scoped(tmp.path());
  WriteFile(inputs / "damaged.zizo", DamageSamplePackage(package, "ppt/slides/slide2.xml"));
  RecordingView view;
  view.AddFiles({inputs / "damaged.zizo"});
  RunFlag run{0};
  JobParams params{&run, &view, {}, {}};
  // The repair has finished when this returns, so the view's first row already names the folder
  // the parts were written to.
  OnRepairFiles(params, [&] { RepairWorker(params); });

  auto repaired = ReadTree(view.rows[0].work_folder);
  EXPECT_EQ(repaired.count("ppt/slides/slide2.xml"), 0u);
  // With slide2 the only part gone, the 20 parts leave 19.
  EXPECT_EQ(repaired.size(), original.size() - 1);
  for (const auto& [name, content] : repaired) {
    if (name == kContentTypesName) {
      // The content types part is written from the template rather than kept, so it alone is
      // compared with the template.
      EXPECT_EQ(content, ContentTypesTemplate()) << "the sample's own is shorter";
    } else {
      EXPECT_TRUE(content == original.at(name).data) << name;
    }
  }
}

}  // namespace
}  // namespace zizo::testing
