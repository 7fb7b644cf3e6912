// Pictures below a work folder: which files count and where copies land.
#include "package/media_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/files.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// Creates any missing parent folders first, so one call can place a file several levels deep; the
// content defaults to a single byte.
void File(const fs::path& path, const std::string& content = "x") {
  fs::create_directories(path.parent_path());
  WriteFile(path, content);
}

// Only the text after the last dot of the last path component decides, in any letter case:
// "/w/png" has no dot, "/w.png/readme" has its dot in a folder name, and "h.png.xml" ends in xml.
// A PDF counts only under ppt/media, so for that kind the folder matters as well as the extension.
TEST(MediaFilesTest, PictureTestGoesByTheLastExtension) {
  struct Case {
    const char* path;
    bool picture;
  } cases[] = {{"/w/ppt/media/image1.png", true},
               {"/w/a.JPEG", true},
               {"/w/b.Jpg", true},
               {"/w/c.bmp", true},
               {"/w/d.gif", true},
               {"/w/e.emf", true},
               // Every kind of picture a deck's media hold is copied out, not only the first six.
               {"/w/ppt/media/f.wmf", true},
               {"/w/ppt/media/g.tiff", true},
               {"/w/ppt/media/g.TIF", true},
               {"/w/ppt/media/s.svg", true},
               {"/w/ppt/media/page.pdf", true},
               {"/w/ppt/embeddings/report.pdf", false},
               {"/w/png", false},
               {"/w.png/readme", false},
               {"/w/h.png.xml", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsPictureFile(c.path), c.picture) << c.path;
  }
}

TEST(MediaFilesTest, PicturesAreCopiedSideBySide) {
  TempDir work;
  TempDir media;
  File(work.path() / "ppt/media/image1.png", "first");
  File(work.path() / "ppt/media/image2.JPEG", "jpeg");
  File(work.path() / "docProps/thumbnail.jpeg", "thumb");
  File(work.path() / "ppt/media/image1.wmf", "wmf");
  File(work.path() / "ppt/media/image3.tiff", "tiff");
  File(work.path() / "ppt/slides/slide1.xml", "no");
  // Pictures from any folder, docProps included, land flat in the media folder under their own
  // names with their case kept, and the slide XML stays behind. The call returns 1 here for five
  // copies, so its result is not a count.
  EXPECT_EQ(CopyMediaFiles(work.path().string(), media.path().string()), 1);
  auto copied = ReadTree(media.path());
  EXPECT_EQ(copied, (std::map<std::string, std::string>{{"image1.png", "first"},
                                                        {"image1.wmf", "wmf"},
                                                        {"image2.JPEG", "jpeg"},
                                                        {"image3.tiff", "tiff"},
                                                        {"thumbnail.jpeg", "thumb"}}));
}

TEST(MediaFilesTest, SameNameInTwoFoldersLeavesOne) {
  TempDir work;
  TempDir media;
  File(work.path() / "one/image1.png", "one");
  File(work.path() / "two/image1.png", "two");
  // Both pictures flatten to the same name, so only one copy survives. Which one is not fixed, so
  // either content passes.
  EXPECT_EQ(CopyMediaFiles(work.path().string(), media.path().string()), 1);
  auto copied = ReadTree(media.path());
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_TRUE(copied["image1.png"] == "one" || copied["image1.png"] == "two");
}

}  // namespace
}  // namespace zizo::testing
