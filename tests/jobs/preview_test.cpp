// What the preview shows for a clicked row.
#include "jobs/preview.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/files.h"
#include "support/recording_view.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// Parent folders are made first, so nested picture paths can be written in one call.
void File(const fs::path& path, const std::string& content = "x") {
  fs::create_directories(path.parent_path());
  WriteFile(path, content);
}

// Two rows are listed, but only row 0 gets a work folder, "deck.zizo0" under root_; row 1 stands
// for a row never repaired.
class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_);
    view_.AddFiles({"/in/deck.zizo", "/in/other.zizo"});
    view_.rows[0].work_folder = root_ + "/deck.zizo0";
    fs::create_directories(view_.rows[0].work_folder);
  }
  // Returns what OnPreviewItem returns: 1 after a picture is shown (or for row -1), 0 otherwise.
  int Preview(int row) { return OnPreviewItem(view_, row, root_, found_); }

  TempDir tmp_;
  // Built from tmp_, so tmp_ must stay declared above it.
  std::string root_ = (tmp_.path() / "ptmTmp").string();
  RecordingView view_;
  int32_t found_ = 0;
};

TEST_F(PreviewTest, ThumbnailIsPreferredOverEarlierPictures) {
  File(root_ + "/deck.zizo0/a/first.png");
  File(root_ + "/deck.zizo0/Thumbnails/thumbnail.png");
  EXPECT_EQ(Preview(0), 1);
  EXPECT_EQ(view_.calls, std::vector<std::string>{"SetPreview 6 " + root_ +
                                                  "/deck.zizo0/Thumbnails/thumbnail.png"});
}

TEST_F(PreviewTest, FirstPictureOfTheWalkIsShownOnce) {
  File(root_ + "/deck.zizo0/ppt/media/image1.png");
  File(root_ + "/deck.zizo0/ppt/media/image2.png");
  File(root_ + "/deck.zizo0/docProps/thumbnail.jpeg");
  EXPECT_EQ(Preview(0), 1);
  ASSERT_EQ(view_.calls.size(), 1u) << "the walk stops at the first picture";
  EXPECT_TRUE(view_.calls[0].rfind("SetPreview 6 " + root_ + "/deck.zizo0/", 0) == 0);
  EXPECT_EQ(found_, 0) << "cleared again after a successful search";
}

// Created from 30 down to 1, so creation order cannot explain the choice; "image1.png" sorts
// before "image10.png" because '.' comes before '0'.
TEST_F(PreviewTest, FirstPictureIsTheFirstByName) {
  for (int i = 30; i >= 1; --i)
    File(root_ + "/deck.zizo0/ppt/media/image" + std::to_string(i) + ".png");
  EXPECT_EQ(Preview(0), 1);
  EXPECT_EQ(view_.calls,
            std::vector<std::string>{"SetPreview 6 " + root_ + "/deck.zizo0/ppt/media/image1.png"});
}

TEST_F(PreviewTest, NoPictureNotRepairedAndNoRow) {
  File(root_ + "/deck.zizo0/ppt/slides/slide1.xml");
  EXPECT_EQ(Preview(0), 0);
  EXPECT_EQ(Preview(1), 0) << "a row never repaired (or stopped) has no work folder";
  // Row -1 returns 1 and adds no SetPreview call.
  EXPECT_EQ(Preview(-1), 1);
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"SetPreview 4 ", "SetPreview 5 "}))
      << "no picture in the first; the second is not repaired";
  // With root_ gone, row 0 loses its work folder and reports like a row never repaired.
  fs::remove_all(root_);
  EXPECT_EQ(Preview(0), 0);
  EXPECT_EQ(view_.calls.back(), "SetPreview 5 ");
}

}  // namespace
}  // namespace zizo::testing
