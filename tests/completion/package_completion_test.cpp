// Package completion over work folders made in the test.
#include "completion/package_completion.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/files.h"

namespace zizo::testing {
namespace fs = std::filesystem;
namespace {

// A package where every part a relationship names exists on disk, so completion should only add
// the content type that is missing for the png part and should leave every file it does not need
// to change as it is.
TEST(PackageCompletionTest, CompletePackageChangesNothingThatIsWhole) {
  TempDir folder;
  const std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/PPT/Presentation.xml\" "
      "ContentType=\"application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml\"/>"
      "</Types>";
  // The target differs in case from the Override's /PPT/Presentation.xml; the expected edits show
  // that this difference causes no edit.
  const std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/officeDocument\" Target=\"/ppt/presentation.xml\"/></Relationships>";
  // Resolved from customXml/, the first target percent-decodes to ppt/media/image 1.png, the file
  // written with a space below. The external URL is never looked for on disk.
  const std::string item_rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"t\" Target=\"../ppt/media/image%201.png\"/>"
      "<Relationship Id=\"rId2\" Type=\"t\" Target=\"https://example.org/x.png\" "
      "TargetMode=\"External\"/></Relationships>";
  fs::create_directories(folder.path() / "_rels");
  fs::create_directories(folder.path() / "customXml/_rels");
  fs::create_directories(folder.path() / "ppt/media");
  WriteFile(folder / "[Content_Types].xml", types);
  WriteFile(folder / "_rels/.rels", rels);
  WriteFile(folder / "ppt/presentation.xml", "<p/>");
  // No Override names this part, so the Default for bin covers it.
  WriteFile(folder / "ppt/vbaProject.bin", "vba");
  WriteFile(folder / "ppt/media/image 1.png", "png");
  WriteFile(folder / "customXml/_rels/item1.xml.rels", item_rels);
  WriteFile(folder / "customXml/item1.xml", "<item/>");  // the part those relationships are of

  PackageCompletion result = CompletePackage(folder.path().string());
  // The only edit is a Default for png, because no Default or Override in the types string covers
  // the image.
  EXPECT_EQ(result.edits, (std::vector<CompletionEdit>{
                              {EditKind::ContentTypeAdded, "[Content_Types].xml", "", "*.png"}}))
      << "nothing the package names was lost; escaped and external targets are not lost parts";
  EXPECT_TRUE(result.failures.empty());
  // Byte-for-byte comparisons show that relationship files with no lost targets are left
  // unrewritten.
  EXPECT_EQ(ReadFile(folder / "_rels/.rels"), rels);
  EXPECT_EQ(ReadFile(folder / "customXml/_rels/item1.xml.rels"), item_rels);
}

}  // namespace
}  // namespace zizo::testing
