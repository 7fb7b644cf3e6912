// Whole shapes read past the damage go back into the slide; a shape with a byte not known, cut
// short, or holding an id the slide has already, does not.
#include "xml/shape_splice.h"

#include <gtest/gtest.h>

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

TEST(ShapeSpliceTest, PutsBackWholeShapesWithNewIds) {
  const std::string read_again =
      "t\"/></a:r>" + Shape("7", "After the damage") + Shape("2", "Same id as a kept shape") +
      Shape("8", std::string("Not \x01known")) + Shape("9", "Cut short").substr(0, 40);
  const SplicedShapes spliced = SpliceShapes(kSlide, {read_again}, kUnknown);
  EXPECT_EQ(spliced.shapes, 1);
  EXPECT_TRUE(IsWellFormedXml(spliced.xml));
  EXPECT_NE(spliced.xml.find(Shape("7", "After the damage") + "</p:spTree>"), std::string::npos);
  EXPECT_EQ(spliced.xml.find("Same id"), std::string::npos);
  EXPECT_EQ(spliced.xml.find("Cut short"), std::string::npos);
}

TEST(ShapeSpliceTest, LeavesASlideWithoutAShapeTreeAsItIs) {
  const std::string recovered = R"(<p:sld xmlns:p="urn:p"/>)";
  const SplicedShapes spliced = SpliceShapes(recovered, {Shape("7", "x")}, kUnknown);
  EXPECT_EQ(spliced.shapes, 0);
  EXPECT_EQ(spliced.xml, recovered);
}

}  // namespace
}  // namespace zizo::testing
