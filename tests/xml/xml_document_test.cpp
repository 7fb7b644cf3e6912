// Writing an XML part: every write is checked, so a part the file system takes only in part is
// a failure with its reason and leaves nothing behind.
#include "xml/xml_document.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/files.h"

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
