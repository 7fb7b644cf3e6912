// Writing an XML part: every write is checked, so a part the file system takes only in part is
// a failure with its reason and leaves nothing behind.
#include "xml/xml_document.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/files.h"
#include "xml/xml_recovery.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

XmlDoc Document(size_t text_bytes) {
  XmlDoc doc = NewXmlDocument("part", "urn:p");
  xmlNodeAddContent(xmlDocGetRootElement(doc.get()), X(std::string(text_bytes, 't').c_str()));
  return doc;
}

TEST(XmlDocumentTest, WrittenWholeOrFailedWithTheReason) {
  TempDir folder;
  const std::string path = folder / "part.xml";
  ASSERT_EQ(WriteXmlFile(Document(100).get(), path), 0);
  ASSERT_TRUE(ReadXmlFile(path));

  const std::string before = ReadFile(path);
  int error = 0;
  {
    FileSizeLimit limit(5000);  // a short write, then none
    error = WriteXmlFile(Document(200000).get(), path);
  }
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(ReadFile(path), before) << "the part is replaced whole or not at all";

  EXPECT_EQ(WriteXmlFile(Document(10).get(), folder / "missing/part.xml"), ENOENT);
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

}  // namespace
}  // namespace zizo::testing

namespace zizo::testing {
namespace {

// Hostile XML: parsing expands no entity and reads no file or network; what is written anew
// carries no document type declaration and no reference to an entity it declared.
TEST(XmlDocumentTest, NoEntityIsExpandedAndNoDoctypeIsWrittenOn) {
  TempDir folder;
  WriteFile(folder / "secret.txt", "the secret");
  const std::string hostile =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n  <!ENTITY secret SYSTEM \"file://" +
      (folder / "secret.txt") +
      "\">\n"
      "  <!ENTITY % remote SYSTEM \"http://example.invalid/x.dtd\">\n"
      "  <!ENTITY word \"expanded\">\n"
      "]>\n"
      "<r><s>&secret;</s><t>&word;</t><u>kept &amp; kept</u></r>";
  XmlDoc doc = ReadXmlText(hostile);
  ASSERT_TRUE(doc) << "well-formed, and read as such";
  const std::string text = XmlText(doc.get());
  EXPECT_EQ(text.find("the secret"), std::string::npos) << text;
  EXPECT_EQ(text.find("expanded"), std::string::npos) << text;
  EXPECT_EQ(text.find("DOCTYPE"), std::string::npos) << text;
  EXPECT_EQ(text.find("ENTITY"), std::string::npos) << text;
  EXPECT_EQ(text.find("&word;"), std::string::npos) << text;
  EXPECT_NE(text.find("<u>kept &amp; kept</u>"), std::string::npos) << text;
  ASSERT_TRUE(ReadXmlText(text)) << "still well-formed without its DTD";
  ASSERT_EQ(WriteXmlFile(doc.get(), folder / "part.xml"), 0);
  EXPECT_EQ(ReadFile(folder / "part.xml"), text);
}

// Entities that expand without end make the text no XML at all; what recovery makes of it
// declares and expands nothing.
TEST(XmlDocumentTest, EntitiesThatExpandWithoutEndAreNeitherReadNorWrittenOn) {
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
  for (char e = 'b'; e <= 'j'; ++e) {
    laughs += std::string("<!ENTITY ") + e + " \"";
    for (int i = 0; i < 10; ++i)
      laughs += std::string("&") + static_cast<char>(e - 1) + ";";
    laughs += "\">";
  }
  laughs += "]>\n<r><s>before</s><t>&j;</t></r>";
  EXPECT_FALSE(ReadXmlText(laughs));
  const std::optional<std::string> recovered = RecoverXml(laughs);
  if (recovered) {
    EXPECT_EQ(recovered->find("DOCTYPE"), std::string::npos) << *recovered;
    EXPECT_EQ(recovered->find("aaaaaaaaaa"), std::string::npos) << *recovered;
    EXPECT_LT(recovered->size(), 200u);
  }
}

}  // namespace
}  // namespace zizo::testing
