// Entry names become paths that stay inside their folder; name bytes widen to code points.
#include "platform/entry_path.h"

#include <gtest/gtest.h>

#include "platform/latin1.h"

namespace zizo {
namespace {

// Components split on backslashes; empty parts and "." are dropped, and ".." is dropped rather
// than removing the part before it, so "a\.\b\..\c" keeps a, b and c and nothing can climb above
// the folder.
TEST(EntryPathTest, UnsafeComponentsAreDropped) {
  struct Case {
    std::string name;
    std::vector<std::string> expected;
  } cases[] = {
      {"ppt\\slides\\slide1.xml", {"ppt", "slides", "slide1.xml"}},
      {"\\etc\\passwd", {"etc", "passwd"}},
      {"..\\..\\x.xml", {"x.xml"}},
      {"a\\.\\b\\..\\c", {"a", "b", "c"}},
      {"a\\\\b\\", {"a", "b"}},
      {"..", {}},
      {"", {}},
      {"...\\x", {"...", "x"}},  // only exactly "." and ".." climb
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeEntryComponents(c.name), c.expected) << c.name;
  }
}

TEST(EntryPathTest, FileNamePartIsTextAfterLastSlash) {
  EXPECT_EQ(FileNamePart("/home/u/Decks/plan.zizo"), "plan.zizo");
  EXPECT_EQ(FileNamePart("plan.zizo"), "plan.zizo");
  // A path that ends in a slash has an empty file name part.
  EXPECT_EQ(FileNamePart("/home/u/"), "");
}

TEST(Latin1Test, BytesWidenToCodePointsOfTheSameValue) {
  EXPECT_EQ(WidenLatin1("caf\xE9.xml"), "caf\xC3\xA9.xml");
  // A zero byte ends the name, even inside a longer std::string.
  EXPECT_EQ(WidenLatin1(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(WidenLatin1("\x80\xFF"), "\xC2\x80\xC3\xBF");
  // The second argument caps how many bytes are read: two of the three.
  EXPECT_EQ(WidenLatin1("\xE9\xE9\xE9", 2), "\xC3\xA9\xC3\xA9");
}

}  // namespace
}  // namespace zizo
