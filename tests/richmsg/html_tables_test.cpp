// The renderer's fixed tables: entities, colours, the style sheet, lengths and declarations.
#include "richmsg/html/html_tables.h"

#include <gtest/gtest.h>

namespace zizo {
namespace {

// "&lt;" becomes "<<", the tokenizer's escape, which a later tokenize reads as one '<'.
TEST(HtmlTablesTest, EntitiesInTheirOrder) {
  EXPECT_EQ(ReplaceEntities("a &lt; b"), "a << b") << "the tokenizer's escaped less-than";
  // "&amp;" is replaced first, and the '&' it leaves forms a new "&lt;", which then becomes "<<".
  // The replacement order therefore matters.
  EXPECT_EQ(ReplaceEntities("&amp;lt;"), "<<") << "an escaped ampersand before lt; gives <";
  // &nbsp; becomes a plain ASCII space.
  EXPECT_EQ(ReplaceEntities("&copy;&euro;&nbsp;&quot;&trade;"),
            QString::fromUtf16(u"\u00A9\u20AC \"\u2122"));
  // An entity not in the table is left as written.
  EXPECT_EQ(ReplaceEntities("&unknown;"), "&unknown;");
}

TEST(HtmlTablesTest, ColourValues) {
  struct Case {
    const char* value;
    bool ok;
    ColorRef expected;
  } cases[] = {
      {"#ff9900", true, Rgb(255, 153, 0)},
      {"#ff99", false, 0},
      {"#ff990000", false, 0},
      {"0x0000ff", true, Rgb(255, 0, 0)} /* a COLORREF number: 0x00BBGGRR */,
      {"255", true, Rgb(255, 0, 0)},
      {"010", true, 8} /* leading zero: octal */,
      {"darkseagreen", true, Rgb(143, 188, 139)},
      {"red", true, Rgb(255, 0, 0)},
      {"Red", false, 0} /* names are lower case */,
      {"nosuchcolour", false, 0},
  };
  // Presetting Rgb(1, 2, 3) shows that a refused value leaves the colour untouched.
  for (const Case& c : cases) {
    ColorRef colour = Rgb(1, 2, 3);
    EXPECT_EQ(ParseColour(c.value, colour), c.ok) << c.value;
    EXPECT_EQ(colour, c.ok ? c.expected : Rgb(1, 2, 3))
        << c.value << ": a refused value keeps the colour";
  }
  ColorRef face = 0;
  // System colour names such as buttonface are also accepted.
  EXPECT_TRUE(ColourByName("buttonface", face));
}

TEST(HtmlTablesTest, DefaultStyleSheet) {
  // Every rule ends with CRLF, and the sheet has 17 of them.
  const QString sheet = DefaultStyleSheet();
  EXPECT_TRUE(sheet.startsWith("body {font-size: 10pt; color:black; font-family:Verdana}\r\n"));
  EXPECT_TRUE(sheet.endsWith(".cpp-comment {color:green; font-style:italic}\r\n"));
  EXPECT_EQ(sheet.count("\r\n"), 17);
  // The extra h2 rule replaces the sheet's own h2 rule, so the count stays 17.
  auto rules = ParseStyleSheet(sheet + "h2 {color:red}\r\n");
  EXPECT_EQ(rules.size(), 17);
  EXPECT_EQ(rules.value("h2"), "color:red") << "a later rule replaces the earlier one";
  EXPECT_EQ(rules.value("a:hover"), "text-decoration:underline; color:blue");
  EXPECT_EQ(rules.value("pre"),
            "font-size: 9pt; font-family:\"courier\"; background-color:#fbedbb");
}

TEST(HtmlTablesTest, Lengths) {
  // Going by the cases, 7 is the ex in pixels and 16 the em.
  LengthContext context{7, 16};
  struct Case {
    const char* value;
    int current;
    bool font;
    int expected;
  } cases[] = {
      {"10pt", 16, true, 13},
      {"65%", 13, true, 8},
      {"125%", 16, true, 20},
      {"12px", 0, false, 12},
      {"2em", 0, false, 32},
      {"2ex", 0, false, 14},
      {"1in", 0, false, 96},
      {"1cm", 0, false, 37},
      {"10mm", 0, false, 37},
      {"1pc", 0, false, 16},
      {"3", 0, true, 12},
      {"3", 0, false, 3},
      {"-4px", 0, false, 4},
      {"+7", 0, true, 36},
      {"50%", 13, true, 7},
      {"50%", 11, false, 6},
      // Beyond any screen: bounded, and no number and unit overflows.
      {"2000000000in", 0, false, 100000},
      {"2000000000em", 0, false, 100000},
      {"99999", 0, true, 400},
      {"9000%", 16, true, 400},
      {"2000000000pt", 0, true, 400},
  };
  // Worked cases: 10pt is 10 * 96 / 72 = 13.3, which gives 13. 1cm is 37.8, which gives 37. Halves
  // round up, so 50% of 13 gives 7 and 50% of 11 gives 6. A bare number with the font flag is a
  // font size step: 3 gives 12 and +7 gives 36. A '-' sign is dropped. Font sizes are capped at
  // 400 and other lengths at 100000.
  for (const Case& c : cases) {
    EXPECT_EQ(ParseLength(c.value, c.current, context, c.font), c.expected) << c.value;
  }
}

TEST(HtmlTablesTest, Declarations) {
  HtmlStyle style;
  LengthContext context;
  // Mixed case in the input (#FF9900, "Courier") checks that declarations are lower-cased first.
  ApplyDeclarations(
      "font-size: 10pt; color:#FF9900; font-family:\"Courier\"; font-weight:bolder; "
      "text-decoration: underline, overline; background-color: lime; border-style: "
      "double; vertical-align: vcenter; text-transform: capitalize",
      style, context);
  EXPECT_EQ(style.size, 13);
  EXPECT_EQ(style.color, Rgb(255, 153, 0)) << "declarations are lower-cased first";
  EXPECT_EQ(style.face, "courier");
  // Starting from a default style, bolder gives 900.
  EXPECT_EQ(style.weight, 900);
  EXPECT_TRUE(style.underline && style.overline && !style.strikeout);
  // The enumerated fields hold the numbers the drawer reads, and only those numbers are checked
  // here.
  EXPECT_EQ(style.background_mode, 2);
  EXPECT_EQ(style.background, Rgb(0, 255, 0));
  EXPECT_EQ(style.border_style, 6);
  EXPECT_EQ(style.border_width, 1) << "a style without a width gets width 1";
  EXPECT_EQ(style.vertical_align, 1);
  EXPECT_EQ(style.text_transform, 3);
  // A second call on the same style: "none" clears both decorations, and a border width of 0 sets
  // the border style back to 0.
  ApplyDeclarations("color: nosuch; text-decoration: none; border-width: 0", style, context);
  EXPECT_EQ(style.color, Rgb(255, 153, 0)) << "an unknown colour keeps the colour";
  EXPECT_FALSE(style.underline || style.overline);
  EXPECT_EQ(style.border_style, 0);
}

}  // namespace
}  // namespace zizo

#include "richmsg/html/html_tokenizer.h"

namespace zizo {
namespace {

// Tags are bracketed so that token boundaries and empty tag names show up in one string.
QString Texts(const QList<HtmlToken>& tokens) {
  QString out;
  for (const HtmlToken& t : tokens)
    out += t.is_tag ? "[" + t.text + "]" : t.text;
  return out;
}

TEST(HtmlTokenizerTest, LessThanRules) {
  EXPECT_EQ(Texts(TokenizeHtml("A < B")), "A  B") << "a lone < is dropped";
  EXPECT_EQ(Texts(TokenizeHtml("A << B")), "A < B");
  EXPECT_EQ(Texts(TokenizeHtml("ends <")), "ends <");
  EXPECT_EQ(Texts(TokenizeHtml("A < B > C")), "A [] C")
      << "everything between is one (ignored) tag";
  EXPECT_EQ(Texts(TokenizeHtml("<b>bold</b>")), "[b]bold[/b]");
}

TEST(HtmlTokenizerTest, AttributesWithAndWithoutQuotes) {
  // Mixes single quotes, double quotes, spaces around '=', a bare value and an attribute with no
  // value.
  auto tokens = TokenizeHtml("<a href='/tmp/out dir' msg = \"x y\" size=3 flag>");
  ASSERT_EQ(tokens.size(), 1);
  EXPECT_EQ(tokens[0].text, "a");
  EXPECT_EQ(tokens[0].Attribute("href"), "/tmp/out dir");
  EXPECT_EQ(tokens[0].Attribute("msg"), "x y");
  EXPECT_EQ(tokens[0].Attribute("size"), "3");
  EXPECT_TRUE(tokens[0].HasAttribute("flag"));
  EXPECT_EQ(tokens[0].Attribute("missing", "d"), "d");
  // The count after "br" is read as an attribute name without a value.
  auto br = TokenizeHtml("<br 2>");
  EXPECT_EQ(br[0].text, "br");
  EXPECT_TRUE(br[0].HasAttribute("2")) << "a count after one space";
}

}  // namespace
}  // namespace zizo
