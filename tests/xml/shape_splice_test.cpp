// Whole shapes read past the damage go back into the slide; of a shape with a byte not known, or
// holding an id the slide has already, the runs whose bytes are all known go into a new text
// box; a run cut short, holding an unknown byte or not well-formed, does not.
#include "xml/shape_splice.h"

#include <gtest/gtest.h>

#include <cctype>

#include "xml/xml_recovery.h"

namespace zizo::testing {
namespace {

constexpr char kUnknown = '\x01';

const std::string kSlide =
    R"(<p:sld xmlns:a="urn:a" xmlns:p="urn:p"><p:cSld><p:spTree>)"
    R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="Title"/></p:nvSpPr><p:txBody><a:p><a:r><a:t>Kept</a:t></a:r></a:p></p:txBody></p:sp>)"
    R"(</p:spTree></p:cSld></p:sld>)";

std::string Shape(const std::string& id, const std::string& text) {
  return R"(<p:sp><p:nvSpPr><p:cNvPr id=")" + id +
         R"(" name="Box"/></p:nvSpPr><p:txBody><a:p><a:r><a:t>)" + text +
         "</a:t></a:r></a:p></p:txBody></p:sp>";
}

TEST(ShapeSpliceTest, PutsBackWholeShapesWithNewIdsAndTheKnownRunsOfTheRest) {
  const std::string read_again =
      "t\"/></a:r>" + Shape("7", "After the damage") + Shape("2", "Same id as a kept shape") +
      std::string(R"(<p:sp><p:nvSpPr><p:cNvPr id="8" na\x01e="Box"/></p:nvSpPr>)") +
      "<p:txBody><a:p><a:r><a:t>Known words</a:t></a:r><a:r><a:t>Not \x01known</a:t></a:r>" +
      "<a:r><a:t>Bad &entity</a:t></a:r></a:p></p:txBody></p:sp>" +
      Shape("9", "Cut short").substr(0, 40);
  const SplicedShapes spliced = SpliceShapes(kSlide, {read_again}, kUnknown);
  EXPECT_EQ(spliced.shapes, 1);
  EXPECT_EQ(spliced.runs, 2);
  ASSERT_TRUE(IsWellFormedXml(spliced.xml));
  const size_t shape = spliced.xml.find(Shape("7", "After the damage"));
  const size_t box = spliced.xml.find(R"(<p:cNvPr id="8" name="Text read past the damage"/>)");
  ASSERT_NE(shape, std::string::npos);
  ASSERT_NE(box, std::string::npos);
  EXPECT_LT(shape, box);
  EXPECT_NE(spliced.xml.find("<a:p><a:r><a:t>Same id as a kept shape</a:t></a:r></a:p>", box),
            std::string::npos);
  EXPECT_NE(spliced.xml.find("<a:p><a:r><a:t>Known words</a:t></a:r></a:p>", box),
            std::string::npos);
  EXPECT_EQ(spliced.xml.find("known</a:t>"), std::string::npos);
  EXPECT_EQ(spliced.xml.find("entity"), std::string::npos);
  EXPECT_EQ(spliced.xml.find("Cut short"), std::string::npos);
}

struct CutRunCase {
  const char* what;
  std::string read_again;
  std::vector<std::string> put_back;  // the paragraphs of the new text box
  int whole = 0;                      // of those, the runs whose text is whole
};

void PrintTo(const CutRunCase& c, std::ostream* os) {
  *os << c.what;
}

class CutRunTest : public ::testing::TestWithParam<CutRunCase> {};

// A run cut by an unknown byte keeps the whole words on the known side of its tag, never the
// word the unknown byte cuts.
TEST_P(CutRunTest, KeepsTheWholeWordsOnTheKnownSide) {
  const CutRunCase& c = GetParam();
  const SplicedShapes spliced = SpliceShapes(kSlide, {c.read_again}, kUnknown);
  ASSERT_TRUE(IsWellFormedXml(spliced.xml));
  std::vector<std::string> paragraphs;
  const size_t box = spliced.xml.find("Text read past the damage");
  for (size_t at = spliced.xml.find("<a:t>", box);
       box != std::string::npos && at != std::string::npos;
       at = spliced.xml.find("<a:t>", at + 1)) {
    paragraphs.push_back(spliced.xml.substr(at + 5, spliced.xml.find('<', at + 5) - at - 5));
  }
  EXPECT_EQ(paragraphs, c.put_back);
  EXPECT_EQ(spliced.runs + spliced.pieces, static_cast<int>(c.put_back.size()));
  EXPECT_EQ(spliced.runs, c.whole) << "runs whose every byte of text is known";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutRunTest,
    ::testing::Values(
        CutRunCase{"start tag known",
                   "<a:r><a:t>Sales grew by a th\x01\x01\x01</a:r>",
                   {"Sales grew by a"}},
        CutRunCase{
            "end tag known", "\x01\x01ter of all the sales</a:t></a:r>", {"of all the sales"}},
        CutRunCase{"start tag with attributes",
                   "<a:t xml:space=\"preserve\"> two  spaces</a:t>",
                   {" two  spaces"},
                   1},
        CutRunCase{
            "start tag's name not known", "\x01\x01t>Quarter two</a:t></a:r>", {"Quarter two"}, 1},
        CutRunCase{"both ends cut",
                   "<a:t>First words \x01\x01 last words</a:t>",
                   {"First words", "last words"}},
        CutRunCase{"one cut word alone", "<a:t>Unfini\x01\x01\x01shed</a:t>", {}},
        CutRunCase{"cut entity", "<a:t>R&amp;D &am\x01</a:t>", {"R&amp;D"}},
        CutRunCase{"in the order they stand",
                   "\x01 end of one</a:t></a:r><a:r><a:t>All known</a:t></a:r>"
                   "<a:r><a:t>Half \x01",
                   {"end of one", "All known", "Half"},
                   1}),
    [](const auto& info) {
      std::string name;
      for (const char c : std::string(info.param.what)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      }
      return name;
    });

// A kept shape placed `y` EMU down the slide and `height` high, holding one word.
std::string SlideWithShapeAt(long y, long height) {
  return R"(<p:sld xmlns:a="urn:a" xmlns:p="urn:p"><p:cSld><p:spTree><p:sp><p:nvSpPr>)"
         R"(<p:cNvPr id="2" name="Title"/></p:nvSpPr><p:spPr><a:xfrm><a:off x="0" y=")" +
         std::to_string(y) + R"("/><a:ext cx="914400" cy=")" + std::to_string(height) +
         R"("/></a:xfrm></p:spPr><p:txBody><a:p><a:r><a:t>Kept</a:t></a:r></a:p></p:txBody>)"
         R"(</p:sp></p:spTree></p:cSld></p:sld>)";
}

// The text box goes below the shapes kept before the damage, so that it covers none of them,
// unless too little of the slide is left below them: then it goes to the top.
TEST(ShapeSpliceTest, TheTextBoxGoesBelowTheKeptShapesWhereThereIsRoom) {
  const struct {
    long y, height;
    std::string box_at;
  } cases[] = {
      {457200, 914400, R"(<a:off x="457200" y="1600200"/><a:ext cx="8229600" cy="4572000"/>)"},
      {2000000, 2000000, R"(<a:off x="457200" y="4228600"/><a:ext cx="8229600" cy="2172200"/>)"},
      {4000000, 2000000, R"(<a:off x="457200" y="457200"/><a:ext cx="8229600" cy="4572000"/>)"},
  };
  for (const auto& c : cases) {
    const SplicedShapes spliced =
        SpliceShapes(SlideWithShapeAt(c.y, c.height), {"<a:t>Read again</a:t>"}, kUnknown);
    const size_t box = spliced.xml.find("Text read past the damage");
    ASSERT_NE(box, std::string::npos);
    EXPECT_NE(spliced.xml.find(c.box_at, box), std::string::npos) << c.y << " " << c.height;
  }
}

TEST(ShapeSpliceTest, LeavesASlideWithoutAShapeTreeAsItIs) {
  const std::string recovered = R"(<p:sld xmlns:p="urn:p"/>)";
  const SplicedShapes spliced = SpliceShapes(recovered, {Shape("7", "x")}, kUnknown);
  EXPECT_EQ(spliced.shapes, 0);
  EXPECT_EQ(spliced.xml, recovered);
}

}  // namespace
}  // namespace zizo::testing
