// The built-in content types: its exact bytes, and when a salvaged one is kept.
#include "workspace/content_types.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/files.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// Checks the template's edges exactly: the size must equal kContentTypesTemplateSize, the text
// must begin with the XML declaration, a CRLF, the Types root and the slideLayout7 override, and
// it must end with the core.xml override and the closing tag.
TEST(ContentTypesTest, TemplateHasTheDocumentedShape) {
  std::string_view t = ContentTypesTemplate();
  ASSERT_EQ(t.size(), kContentTypesTemplateSize);
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Override PartName=\"/ppt/slideLayouts/slideLayout7.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.presentationml.slideLayout+xml\"/>";
  EXPECT_EQ(t.substr(0, head.size()), head);
  EXPECT_TRUE(
      t.ends_with("<Override PartName=\"/docProps/core.xml\" ContentType=\"application/"
                  "vnd.openxmlformats-package.core-properties+xml\"/></Types>"));
  std::string text(t);
  // Each child must be a Default or Override with one quoted attribute followed by ContentType, so
  // exactly 23 must match; a child in any other shape is not counted and the total falls short.
  std::regex child("<(Default Extension|Override PartName)=\"[^\"]+\" ContentType=\"[^\"]+\"/>");
  EXPECT_EQ(
      std::distance(std::sregex_iterator(text.begin(), text.end(), child), std::sregex_iterator()),
      23);
  // These three defaults and the presentation override must stand next to each other in this
  // order, with the presentation marked as the macro-enabled main type.
  EXPECT_NE(text.find("<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
                      "<Default Extension=\"rels\" ContentType=\"application/"
                      "vnd.openxmlformats-package.relationships+xml\"/>"
                      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                      "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"application/"
                      "vnd.ms-powerpoint.presentation.macroEnabled.main+xml\"/>"),
            std::string::npos);
  // ASSERT stops at the first byte of 0x80 or above, so a bad template reports one failure and not
  // one per byte.
  for (char c : t)
    ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "all ASCII";
}

// The rule traced: a salvaged file of template size plus 500 or exactly template size stays as
// written, while template size minus 1 or 0 bytes is replaced by the template.
TEST(ContentTypesTest, SalvagedFileIsKeptOnlyWhenAtLeastAsLongAsTheTemplate) {
  TempDir work;
  const fs::path file = work.path() / "[Content_Types].xml";
  struct Case {
    size_t salvaged_size;
    bool kept;
  } cases[] = {{kContentTypesTemplateSize + 500, true},
               {kContentTypesTemplateSize, true},
               {kContentTypesTemplateSize - 1, false},
               {0, false}};
  for (const Case& c : cases) {
    // Only the length decides: the salvaged bytes are all 's' and are never parsed.
    std::string salvaged(c.salvaged_size, 's');
    WriteFile(file, salvaged);
    EXPECT_TRUE(WriteContentTypes(work.path().string()));
    EXPECT_EQ(ReadFile(file), c.kept ? salvaged : std::string(ContentTypesTemplate()))
        << c.salvaged_size;
  }
  fs::remove(file);
  // With no file present, the template is written, and a folder path ending in a separator still
  // works.
  EXPECT_TRUE(WriteContentTypes(work.path().string() + "/"));
  EXPECT_EQ(ReadFile(file), ContentTypesTemplate());
}

TEST(ContentTypesTest, UnwritableFolderGivesFalse) {
  TempDir work;
  EXPECT_FALSE(WriteContentTypes((work.path() / "missing").string()));
  // A directory named like the file cannot be replaced by a file, so the write reports false.
  fs::create_directories(work.path() / "blocked/[Content_Types].xml");  // a folder in its place
  EXPECT_FALSE(WriteContentTypes((work.path() / "blocked").string()));
}

}  // namespace
}  // namespace zizo::testing
