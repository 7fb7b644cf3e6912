// The markup renderer's inline layout: the edge cases of the tokenizer, line breaks, tabs,
// nested and mis-nested tags, colours, wrapping, and links with their hover style.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>

#include "richmsg/html/velo_html_drawer.h"

namespace zizo {
namespace {

// One text run the renderer reports through its run observer, with the style it was laid out in,
// so tests can check tokenizing and styling without reading pixels.
struct PlacedRun {
  QString text;
  HtmlStyle style;
};

// Each test gets a fresh 600 x 300 white RGB image, a DeviceContext drawing into it, one drawer,
// and the runs that drawer reports.
class HtmlDrawerTest : public ::testing::Test {
 protected:
  HtmlDrawerTest() : image_(600, 300, QImage::Format_RGB32), dc_(&image_) {
    image_.fill(Qt::white);
    // The observer is set once, and every run laid out by Measure or Draw is appended. A test that
    // indexes the runs of a Draw pass clears runs_ by hand first.
    drawer_.SetRunObserver([this](const QString& text, const HtmlStyle& style) {
      runs_.push_back({text, style});
    });
  }
  // Clearing here makes runs_[0] the first run of this markup rather than of an earlier call.
  QSize Measure(const QString& markup) {
    runs_.clear();
    return drawer_.Measure(dc_, markup);
  }
  // The body font's metrics, as the renderer selects it (10pt Verdana, 13 px cell).
  LogFont Body(int weight = 400) {
    LogFont f;
    // A 13 px cell matches the size the drawer gives 10pt body text (see ColoursAndStyleRules).
    f.height = 13;
    f.weight = weight;
    f.face = QStringLiteral("verdana");
    return f;
  }
  // Selects the font into the shared dc_, so the context's current font changes as a side effect.
  int Width(const QString& text, const LogFont& font) {
    dc_.SelectFont(font);
    return dc_.TextExtent(text).width();
  }
  // One body-text line, the unit that the break and wrapping tests count in.
  int LineHeight() {
    dc_.SelectFont(Body());
    return dc_.Metrics().height;
  }

  QImage image_;
  DeviceContext dc_;
  CVeloHtmlDrawer drawer_;
  std::vector<PlacedRun> runs_;
};

TEST_F(HtmlDrawerTest, LoneLessThanAndEscapes) {
  // The lone '<' is dropped but both spaces around it stay, so the run is "A  B" with two spaces.
  // Each measured size in these tests is one pixel larger than its content.
  EXPECT_EQ(Measure("A < B").width(), Width("A  B", Body()) + 1);
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].text, "A  B");
  // "<<" is the tokenizer's escaped '<', and "&lt;" and "&amp;lt;" both reach that same escape.
  Measure("1 << 2 &lt; 3 &amp;lt; 4");
  EXPECT_EQ(runs_[0].text, "1 < 2 < 3 < 4");
}

TEST_F(HtmlDrawerTest, EmptyAndTrailingLineBreaks) {
  // An empty string measures 0 x 0, while empty tags measure 1 x 1
  // (LineBreakOrRuleAloneHasItsHeight).
  EXPECT_EQ(Measure(""), QSize(0, 0));
  const int one = Measure("text").height();
  EXPECT_EQ(one, LineHeight() + 1);
  EXPECT_EQ(Measure("text<br>").height(), one) << "one trailing break adds no height";
  EXPECT_EQ(Measure("text<br><br>").height(), one + LineHeight()) << "two add one line";
  EXPECT_EQ(Measure("text\n\n").height(), one + LineHeight()) << "line feeds become breaks";
  // "<br 3>" is three breaks: "a" on line one and "b" on line four, so 4 line heights plus the
  // spare pixel.
  EXPECT_EQ(Measure("a<br 3>b").height(), 4 * LineHeight() + 1);
}

// The rows of `image` that hold pixels of about `colour` (smoothed text is never quite the pure
// colour): first and last, or (-1, -1).
std::pair<int, int> InkRows(const QImage& image, QColor colour) {
  // A pixel counts as near when each channel is within 90 of the target, so antialiased edges
  // blended with white still match. Red and blue, the colours compared here, differ by 255 in two
  // channels, so they never match each other.
  auto near = [&](QColor pixel) {
    return std::abs(pixel.red() - colour.red()) < 90 &&
           std::abs(pixel.green() - colour.green()) < 90 &&
           std::abs(pixel.blue() - colour.blue()) < 90;
  };
  int first = -1, last = -1;
  // The first matching pixel marks its row and skips to the next row. first is set only once, and
  // last follows the lowest row with ink.
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (near(image.pixelColor(x, y))) {
        if (first < 0)
          first = y;
        last = y;
        break;
      }
    }
  }
  return {first, last};
}

// A line after a taller one is drawn below it, where the measure pass put it; a counted break
// moves down by whole heights of the line it ends.
TEST_F(HtmlDrawerTest, DrawPassPlacesLinesWhereTheMeasurePassPutThem) {
  // A 40 px red line followed by a 13 px blue line, so the second line's top depends on the first
  // line's height.
  const QSize size = Measure(
      "<font size=40px color=#ff0000>Big</font><br>"
      "<font color=#0000ff>small</font>");
  drawer_.Draw(dc_, QRect(0, 0, 600, 300));
  const auto big = InkRows(image_, QColor(255, 0, 0));
  const auto small = InkRows(image_, QColor(0, 0, 255));
  ASSERT_GE(big.first, 0);
  ASSERT_GE(small.first, 0);
  EXPECT_GT(small.first, big.second) << "the second line is not drawn over the first";
  EXPECT_LT(small.second, size.height()) << "and stays inside the measured height";

  // A 40 px face built inline and selected so that Metrics gives the tall line's height.
  dc_.SelectFont([] {
    LogFont f;
    f.height = 40;
    f.face = QStringLiteral("verdana");
    return f;
  }());
  const int tall = dc_.Metrics().height;
  // The three breaks end the 40 px line, so they add 3 * tall. Then "x" adds one body line, and
  // the spare pixel adds 1.
  EXPECT_EQ(Measure("<font size=40px>Big<br 3></font>x").height(), 3 * tall + LineHeight() + 1);
}

// Only a layout of nothing at all measures 1 x 1; a break or a rule alone takes its height, and
// a rule alone is drawn across the rectangle.
TEST_F(HtmlDrawerTest, LineBreakOrRuleAloneHasItsHeight) {
  // A break or a line feed alone is one body line high, and its width is only the spare pixel.
  EXPECT_EQ(Measure("<br>"), QSize(1, LineHeight() + 1));
  EXPECT_EQ(Measure("\n"), QSize(1, LineHeight() + 1));
  EXPECT_EQ(Measure("<b></b>"), QSize(1, 1));
  // A rule alone measures 10 px high, whatever the body line height is.
  EXPECT_EQ(Measure("<hr color=#00ff00>"), QSize(1, 10));
  drawer_.Draw(dc_, QRect(0, 0, 200, 10));
  const auto rule = InkRows(image_, QColor(0, 255, 0));
  // The ink test at x = 150 shows the rule spans the 200 px rectangle, not the 1 px measured
  // width.
  EXPECT_EQ(rule.first, 4) << "drawn at the middle of its line";
  EXPECT_EQ(image_.pixelColor(150, rule.first), QColor(0, 255, 0));
}

// Subscript text (vertical-align bottom) sits with its baseline on the line's bottom.
TEST_F(HtmlDrawerTest, SubscriptSitsOnTheLineBottom) {
  // The 40 px X sets the line height, and the small blue x inside sub is the ink measured.
  const QSize size = Measure("<font size=40px>X</font><sub><font color=#0000ff>x</font></sub>");
  drawer_.Draw(dc_, QRect(0, 0, 600, 300));
  const auto sub = InkRows(image_, QColor(0, 0, 255));
  ASSERT_GE(sub.second, 0);
  // Allows 3 pixels between the measured bottom and the lowest row of the glyph's ink.
  EXPECT_GE(sub.second, size.height() - 3);
}

TEST_F(HtmlDrawerTest, TabStopsAtMultiplesOfThirtyTwo) {
  // Tabs go to the next multiple of 32. From 0 that is 32, and after "ab" (narrower than 32) it is
  // 32 again. "<t 2>" and two '\t' both reach 64.
  EXPECT_EQ(Measure("<t>").width(), 32 + 1);
  EXPECT_EQ(Measure("ab<t>").width(), 32 + 1) << "to the next stop";
  EXPECT_EQ(Measure("<t 2>").width(), 64 + 1);
  EXPECT_EQ(Measure("ab\t\t").width(), 64 + 1);
}

TEST_F(HtmlDrawerTest, NestedAndMisnestedTags) {
  // 400 doubles to 800 and then 1600, which is capped at 900.
  Measure("<b><b>heavy</b></b>");
  EXPECT_EQ(runs_[0].style.weight, 900) << "400 doubled twice, capped";
  Measure("<i>slanted</em>upright");
  EXPECT_TRUE(runs_[0].style.italic);
  EXPECT_FALSE(runs_[1].style.italic) << "/em ends an i";
  // The runs are "1", "2", "3" and "4". "</i>" then closes the i, and the b stays open because its
  // closing tag was dropped.
  Measure("<b>1<i>2</b>3</i>4");
  ASSERT_EQ(runs_.size(), 4u);
  EXPECT_TRUE(runs_[2].style.weight >= 700 && runs_[2].style.italic)
      << "the b closing tag is ignored while i is innermost";
  EXPECT_TRUE(runs_[3].style.weight >= 700 && !runs_[3].style.italic);
  // Tags the renderer does not know are ignored, so the text keeps the body weight.
  Measure("<p>plain</p>");
  EXPECT_EQ(runs_[0].style.weight, 400) << "p is not a tag of the renderer";
}

TEST_F(HtmlDrawerTest, ColoursAndStyleRules) {
  // The inner font's colour is unknown, so it inherits red. h2 takes its colour and weight from
  // the style sheet rule.
  Measure("<font color=red>r<font color=nosuch>still red</font></font><h2>h</h2>");
  EXPECT_EQ(runs_[0].style.color, Rgb(255, 0, 0));
  EXPECT_EQ(runs_[1].style.color, Rgb(255, 0, 0)) << "an unknown colour keeps the colour";
  EXPECT_EQ(runs_[2].style.color, Rgb(255, 153, 0));
  EXPECT_EQ(runs_[2].style.weight, 700);
  EXPECT_EQ(runs_[0].style.size, 13) << "10pt body text is 13 px";
}

TEST_F(HtmlDrawerTest, WrappingOnlyWithAMaximumWidth) {
  // Forty repeats of "word " fit on one line when no maximum is set.
  const QString text = QString("word ").repeated(40);
  EXPECT_EQ(Measure(text).height(), LineHeight() + 1) << "no wrapping without a maximum";
  // The maximum stays set on the drawer for both later Measure calls in this test.
  drawer_.SetMaxWidth(100);
  const QSize wrapped = Measure(text);
  EXPECT_GT(wrapped.height(), 5 * LineHeight());
  // 100 px of content plus the spare pixel.
  EXPECT_LE(wrapped.width(), 101);
  // Every run but the last ends at a wrap point, so none of them may keep a trailing space.
  for (size_t i = 0; i + 1 < runs_.size(); ++i) {
    EXPECT_FALSE(runs_[i].text.endsWith(' ')) << "trailing spaces are trimmed at a break";
  }
  // With the 100 px maximum still set, a single word wider than that is split into more than one
  // run.
  Measure("Supercalifragilisticexpialidocious");
  EXPECT_GT(runs_.size(), 1u) << "an unbreakable run on an empty line is cut where it must be";
}

// A folder name with both quotes, '&' and '>' stays one link target: the save job writes them
// as numeric character references, which an attribute reads back.
TEST_F(HtmlDrawerTest, LinkTargetHoldsEveryCharacterAFolderNameMay) {
  const QString folder = QStringLiteral("/tmp/John's \"best\" & <new> dir");
  // In the href, &#34;, &#38; and &#62; stand for '"', '&' and '>', and the literal '<' of "<new"
  // stays inside the quoted value. In the link text, "<<" is the escaped '<'.
  const QString text =
      "Saved file(s) location is:<br><a href=\"/tmp/John's &#34;best&#34; &#38; <new&#62; "
      "dir\">/tmp/John's \"best\" & <<new> dir</a>";
  // Link areas are read after a Draw into a rectangle of the measured size.
  drawer_.Draw(dc_, QRect(QPoint(0, 0), Measure(text)));
  ASSERT_EQ(drawer_.LinkAreas().size(), 1);
  EXPECT_EQ(drawer_.LinkAreas()[0].target, folder);
  QString shown;
  // Joining the runs rebuilds the visible text, which must end with the exact folder name.
  for (const auto& run : runs_)
    shown += run.text;
  EXPECT_TRUE(shown.endsWith(folder)) << shown.toStdString();
}

TEST_F(HtmlDrawerTest, SaveFinishedLinkAreasAndHover) {
  const QString text =
      "File(s) saving process has been completed.Saved file(s) location is:<br><a "
      "href='/tmp/out'>/tmp/out</a>";
  const QSize size = Measure(text);
  std::vector<int> redraws;
  // The drawer reports link indexes that need repainting to this callback; -2 arrives when the
  // cursor leaves the links (below).
  drawer_.SetRedrawTarget([&](int index) { redraws.push_back(index); });
  drawer_.Draw(dc_, QRect(QPoint(0, 0), size));
  ASSERT_EQ(drawer_.LinkAreas().size(), 1);
  const auto area = drawer_.LinkAreas()[0];
  // The drawer records the only anchor with kind 1, index 0 and its decoded target.
  EXPECT_EQ(area.kind, 1);
  EXPECT_EQ(area.index, 0);
  EXPECT_EQ(area.target, "/tmp/out");
  // The link's top is one body line down because it follows the break.
  EXPECT_EQ(area.rect.top(), LineHeight()) << "on the second line";
  EXPECT_EQ(drawer_.LinkAt(area.rect.topLeft()), 0);
  // left + width is one past QRect::right(), yet LinkAt still returns the link there.
  EXPECT_EQ(drawer_.LinkAt(QPoint(area.rect.left() + area.rect.width(), area.rect.top())), 0)
      << "edges inclusive";
  // One pixel left of the area hits no link, and LinkAt returns -1.
  EXPECT_EQ(drawer_.LinkAt(QPoint(area.rect.left() - 1, area.rect.top())), -1);
  EXPECT_FALSE(runs_.back().style.underline) << "a:link has no underline";

  // Moving onto the link returns true, makes it the hovered link, and asks for link 0 to be
  // redrawn.
  EXPECT_TRUE(drawer_.TrackCursor(area.rect.center()));
  EXPECT_EQ(drawer_.HoveredLink(), 0);
  EXPECT_EQ(redraws, std::vector<int>{0});
  runs_.clear();
  // The last run of this Draw is the link text, now styled from a:hover.
  drawer_.Draw(dc_, QRect(QPoint(0, 0), size));
  EXPECT_TRUE(runs_.back().style.underline) << "the hovered link takes a:hover";
  // Leaving every link returns false here, and the redraw target receives -2.
  EXPECT_FALSE(drawer_.TrackCursor(QPoint(-5, -5)));
  EXPECT_EQ(redraws.back(), -2);

  QString opened;
  // FollowLink passes the opener's return value back unchanged; 42 only marks it.
  drawer_.SetOpener([&](const QString& target) {
    opened = target;
    return 42;
  });
  EXPECT_EQ(drawer_.FollowLink(0), 42);
  EXPECT_EQ(opened, "/tmp/out");
  // ZIZO_SCREENSHOT_DIR comes from the build. The saved image is for viewing only and is not
  // checked.
  QDir().mkpath(ZIZO_SCREENSHOT_DIR);
  image_.copy(QRect(QPoint(0, 0), size)).save(QStringLiteral(ZIZO_SCREENSHOT_DIR "/html_link.png"));
}

TEST_F(HtmlDrawerTest, DoubleQuotedTargetKeepsItsApostrophe) {
  // Inside a double-quoted value, an apostrophe does not end the target.
  const QSize size = Measure("<a href=\"/tmp/John's decks\">/tmp/John's decks</a>");
  drawer_.Draw(dc_, QRect(QPoint(0, 0), size));
  ASSERT_EQ(drawer_.LinkAreas().size(), 1);
  EXPECT_EQ(drawer_.LinkAreas()[0].target, "/tmp/John's decks");
}

TEST_F(HtmlDrawerTest, JustifiedWrappedLinesReachTheRightEdge) {
  drawer_.SetMaxWidth(150);
  const QSize size = Measure("<justify>aaa bbb ccc ddd eee fff ggg hhh iii jjj kkk</justify>");
  // Clears earlier ink so that only this Draw's pixels count.
  image_.fill(Qt::white);
  drawer_.Draw(dc_, QRect(0, 0, 150, size.height()));
  int rightmost = 0;
  // Scans only the first line's rows, and up to x = 199 so that ink past the 150 px edge would
  // also be found.
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < LineHeight(); ++y)
      if (image_.pixelColor(x, y) != QColor(Qt::white))
        rightmost = std::max(rightmost, x);
  // The ink must reach within 7 px of the right edge without crossing it.
  EXPECT_GE(rightmost, 143) << "the first, wrapped line is spread to the full width";
  EXPECT_LE(rightmost, 150);
}

TEST_F(HtmlDrawerTest, AlignmentPlacesLinesInTheRectangle) {
  // The measured size is as narrow as "end", but it is drawn into a 300 px rectangle.
  const QSize size = Measure("<right>end</right>");
  runs_.clear();
  image_.fill(Qt::white);
  drawer_.Draw(dc_, QRect(0, 0, 300, size.height()));
  int leftmost = 300;
  for (int x = 0; x < 300; ++x)
    for (int y = 0; y < size.height(); ++y)
      if (image_.pixelColor(x, y) != QColor(Qt::white))
        leftmost = std::min(leftmost, x);
  // Right alignment puts the text's left edge at most one pixel before 300 minus its width.
  EXPECT_GE(leftmost, 300 - Width("end", Body()) - 1);
}

}  // namespace
}  // namespace zizo

namespace zizo {
namespace {

// Reuses the drawer fixture under its own suite name for the table tests.
class HtmlTableTest : public HtmlDrawerTest {};

// The table's border reaches its rows and cells, each of which gets a one-pixel frame; a
// background colour alone fills nothing (the effect decides); a row without cells adds nothing.
TEST_F(HtmlTableTest, BordersColoursAndEmptyRows) {
  const QSize size = Measure(
      "<table border=1 bordercolor=#ff0000 cellpadding=4><tr><td>a</td><td bgcolor=#00ff00>b</td>"
      "</tr></table>");
  drawer_.Draw(dc_, QRect(QPoint(0, 0), size));
  // The middle row crosses the two outer table borders and both side frames of each of the two
  // cells, 2 + 2 * 2 = 6. Exact red excludes the black text.
  const int middle = size.height() / 2;
  int red_columns = 0;
  for (int x = 0; x < size.width(); ++x)
    red_columns += image_.pixelColor(x, middle) == QColor(255, 0, 0);
  EXPECT_EQ(red_columns, 6) << "the table's two sides and both sides of each cell";
  // Green may appear nowhere, because without bgeffect the bgcolor fills nothing.
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x)
      ASSERT_NE(image_.pixelColor(x, y), QColor(0, 255, 0)) << "bgcolor without bgeffect";
  }
  // The empty rows before and after the filled row add no height.
  const int one_row = Measure("<table><tr><td>x</td></tr></table>").height();
  EXPECT_EQ(Measure("<table><tr></tr><tr><td>x</td></tr><tr></tr></table>").height(), one_row);
}

// A heading followed by text, and a bordered table, as the user sees them.
TEST_F(HtmlTableTest, ScreenshotsOfAHeadingAndABorderedTable) {
  QDir().mkpath(ZIZO_SCREENSHOT_DIR);
  const struct {
    const char* name;
    const char* markup;
  } shots[] = {
      {"html_heading",
       "<h1>Saving failed</h1><br>The folder could not be written.<br>"
       "<h2>What to do</h2><br>Choose another folder and save again."},
      {"html_bordered_table",
       "<table border=1 cellpadding=4><tr><td><b>Part</b></td><td><b>Reason</b></td></tr>"
       "<tr><td>ppt/slides/slide1.xml</td><td>No space left on device</td></tr>"
       "<tr><td>ppt/media/image3.png</td><td>Is a directory</td></tr></table>"},
  };
  for (const auto& shot : shots) {
    image_.fill(Qt::white);
    const QSize size = Measure(shot.markup);
    // Drawn at (4, 4), and the copy adds 8 px, so the picture has a 4 px white margin on every
    // side.
    drawer_.Draw(dc_, QRect(QPoint(4, 4), size));
    ASSERT_TRUE(image_.copy(QRect(QPoint(0, 0), size + QSize(8, 8)))
                    .save(QStringLiteral(ZIZO_SCREENSHOT_DIR "/") + shot.name + ".png"));
  }
}

TEST_F(HtmlTableTest, MessageBoxIconTable) {
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(QColor(0, 120, 215));
  // The handle returned here is written into the markup in hex after "0x".
  const quintptr handle = CVeloHtmlDrawer::RegisterImage(icon);
  const QString text = "Please select a valid folder path.";
  const QString markup = QString(
                             "<table cellpadding=5><tr><td width=32><icon handle=0x%1></td>"
                             "<td><a href='x'>%2</a></td></tr></table>")
                             .arg(handle, 0, 16)
                             .arg(text);
  const QSize size = Measure(markup);
  ASSERT_EQ(drawer_.Tables().size(), 1);
  const auto& table = drawer_.Tables()[0];
  const int text_width = Width(text, Body());
  // The fixed column is its width of 32 plus cellpadding 5 on both sides, 42.
  EXPECT_EQ(table.widths[0], 32 + 10);
  EXPECT_TRUE(table.fixed[0]);
  // The free column is the text's width plus 10 of padding.
  EXPECT_EQ(table.widths[1], text_width + 10);
  EXPECT_EQ(size.width() - 1, table.widths[0] + table.widths[1] + 1) << "one pixel between columns";
  // A wider box gives all extra width to the free second column.
  drawer_.Draw(dc_, QRect(0, 0, size.width() + 100, size.height()));
  // The measured width is 42 + (text + 10) + 1 between columns + 1 spare. A box 100 wider leaves
  // the free column text + 10 + 101, so the columns and the one pixel between them fill the box
  // exactly.
  EXPECT_EQ(drawer_.LastDrawnColumnWidths()[0], 42);
  EXPECT_EQ(drawer_.LastDrawnColumnWidths()[1], text_width + 10 + 101)
      << "the box is 100 pixels wider than the measured size, which has one pixel of slack";
  ASSERT_EQ(drawer_.LinkAreas().size(), 1);
  // 42 for the first column, 1 between columns, then 5 of padding.
  EXPECT_EQ(drawer_.LinkAreas()[0].rect.left(), 42 + 1 + 5) << "second column's content box";
  // With padding 5 the icon starts at (5, 5), so (21, 21) is its middle.
  EXPECT_EQ(image_.pixelColor(5 + 16, 5 + 16), QColor(0, 120, 215)) << "the icon in the first cell";
}

TEST_F(HtmlTableTest, SpareWidthAndSpansAreSharedByTheRules) {
  // Two free columns. Given 11 extra pixels, the first gets 5 and the second the odd remainder of
  // 6.
  Measure("<table><tr><td>a</td><td>b</td></tr></table>");
  const auto widths = drawer_.Tables()[0].widths;
  const int width = drawer_.Tables()[0].size.width();
  drawer_.Draw(dc_, QRect(0, 0, width + 11, 100));
  EXPECT_EQ(drawer_.LastDrawnColumnWidths()[0], widths[0] + 5);
  EXPECT_EQ(drawer_.LastDrawnColumnWidths()[1], widths[1] + 6);

  // Columns of 10 + 2 x 2 = 14 pixels; a two-column cell needing 7 more gives 3 and 4.
  Measure(
      "<table><tr><td width=10></td><td width=10></td></tr>"
      "<tr><td colspan=2 width=31></td></tr></table>");
  // 17 + 18 = 35, which is 31 plus 2 * 2 padding, so the spanning cell's need counts no pixel
  // between columns.
  EXPECT_EQ(drawer_.Tables()[0].widths, (QVector<int>{17, 18}));
  // Rows of 10 + 4 = 14; a two-row cell needing 7 more gives 4 and 3.
  Measure(
      "<table><tr><td height=10></td><td rowspan=2 height=31></td></tr>"
      "<tr><td height=10></td></tr></table>");
  EXPECT_EQ(drawer_.Tables()[0].heights, (QVector<int>{18, 17}));
}

// A sample of every feature, with one table nested in a cell of another, saved as screenshots and
// not compared.
TEST_F(HtmlTableTest, NestedTablesAndRenderedSample) {
  const QString markup =
      "<h1>Heading 1</h1><br><h2>Heading 2</h2><br><h3>Heading 3</h3><br><h4>Heading 4</h4><br>"
      "<h5>Heading 5</h5><br><h6>Heading 6</h6><br><center><b>Centred bold</b> and "
      "<font style=o>overline</font> <i>italic</i> <u>underline</u> <s>strikeout</s></center>"
      "<table border=2 bordercolorlight=#fbcb84 bordercolordark=#c45516 cellpadding=4 "
      "bgeffect=vbump bgcolor=#fddfb3 bgmidcolor=#fbcb84 bgendcolor=#fddfb3>"
      "<tr><td borderstyle=solid>Part</td><td borderstyle=solid>State</td></tr>"
      "<tr><td>slide1.xml</td><td><font color=green>recovered</font></td></tr>"
      "<tr><td>slide2.xml</td><td><table border=1><tr><td><font color=red>lost</font>"
      "</td></tr></table></td></tr></table>"
      "<hr width=80% size=2 color=#c45516><a href='https://brenlow.example.com/'>a link</a>"
      "<t>after a tab";
  const QSize size = Measure(markup);
  // Tables() keeps a record for each table, nested ones included.
  EXPECT_EQ(drawer_.Tables().size(), 2) << "the nested table has its own record";
  // The image is resized to the measured size, and a separate context dc is built on it for
  // drawing.
  image_ = QImage(size, QImage::Format_RGB32);
  image_.fill(Qt::white);
  DeviceContext dc(&image_);
  drawer_.Draw(dc, QRect(QPoint(0, 0), size));
  QDir().mkpath(ZIZO_SCREENSHOT_DIR);
  image_.save(QStringLiteral(ZIZO_SCREENSHOT_DIR "/html_sample.png"));
  ASSERT_EQ(drawer_.LinkAreas().size(), 1);
  // Hovers the link so that the second screenshot shows the a:hover style.
  drawer_.TrackCursor(drawer_.LinkAreas()[0].rect.center());
  image_.fill(Qt::white);
  drawer_.Draw(dc, QRect(QPoint(0, 0), size));
  image_.save(QStringLiteral(ZIZO_SCREENSHOT_DIR "/html_sample_hover.png"));
}

}  // namespace
}  // namespace zizo

namespace zizo {
namespace {

// A picture asked for larger than a screen is laid out at a screen's area, its shape kept, and
// drawn in bounded time and memory.
TEST_F(HtmlDrawerTest, PictureLargerThanAScreenIsTakenAtAScreensArea) {
  QImage red(6, 6, QImage::Format_RGB32);
  red.fill(Qt::red);
  // The resolver ignores the id and name and always returns the 6 x 6 red image.
  drawer_.SetImageResolver([&](int, const QString&) { return red; });
  const QSize size = Measure("<bmp idres=9 width=4096 height=4096>");
  // The content size, without the spare pixel, may cover at most 2560 * 1600 pixels.
  EXPECT_LE(int64_t{size.width() - 1} * (size.height() - 1), int64_t{2560} * 1600);
  // The request is square, so width and height stay within one pixel of each other.
  EXPECT_NEAR(size.width() - 1, size.height(), 1) << "its shape is kept";
  // The square root of 2560 * 1600 is about 2024, so over 1900 shows the picture is scaled only to
  // about a screen's area.
  EXPECT_GT(size.height(), 1900);
  drawer_.Draw(dc_, QRect(QPoint(0, 0), size));
  EXPECT_EQ(image_.pixelColor(10, 10), QColor(Qt::red));
}

TEST_F(HtmlDrawerTest, StringsResourceImagesBackgroundsAndDisabledColours) {
  // Id 7 resolves to text, and every other id resolves to an empty string.
  drawer_.SetStringResolver([](int id, const QString&) {
    return id == 7 ? QStringLiteral("from the string table") : QString();
  });
  Measure("<string idres=7> and <string idres=8>");
  ASSERT_GE(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].text, "from the string table");

  QImage red(6, 6, QImage::Format_RGB32);
  red.fill(Qt::red);
  drawer_.SetImageResolver([&](int id, const QString&) { return id == 9 ? red : QImage(); });
  const QSize with_image = Measure("<bmp idres=9>");
  // The 6 px image width plus the spare pixel.
  EXPECT_EQ(with_image.width(), 6 + 1);
  // An id the resolver returns an empty image for adds nothing, so only "x" is measured.
  EXPECT_EQ(Measure("<bmp idres=10>x").width(), Width("x", Body()) + 1)
      << "a missing image takes no space";

  QImage tile(4, 4, QImage::Format_RGB32);
  tile.fill(QColor(0, 0, 200));
  // The tile is written to the temp folder for the background attribute and removed after drawing.
  const QString path = QDir::temp().filePath("zizo-tile-test.png");
  tile.save(path);
  const QSize table = Measure(
      QString("<table background='%1' cellpadding=8><tr><td> </td></tr></table>").arg(path));
  image_.fill(Qt::white);
  drawer_.Draw(dc_, QRect(QPoint(0, 0), table));
  // (1, 1) lies inside the table, where the tile covers the white image.
  EXPECT_EQ(image_.pixelColor(1, 1), QColor(0, 0, 200)) << "the background image is tiled";
  QFile::remove(path);

  // The disabled state stays set on the drawer for the rest of the test.
  drawer_.SetEnabled(false);
  Measure("<font color=red>off</font>");
  image_.fill(Qt::white);
  drawer_.Draw(dc_, QRect(0, 0, 100, 30));
  bool any_red = false;
  // Any pixel with red above 200 and green below 100 counts as drawn in red.
  for (int x = 0; x < 100; ++x)
    for (int y = 0; y < 30; ++y)
      any_red =
          any_red || (image_.pixelColor(x, y).red() > 200 && image_.pixelColor(x, y).green() < 100);
  EXPECT_FALSE(any_red) << "a disabled renderer draws named colours in the disabled colour";
}

// The system's messages as the message box sets them: icon and text in a one-row table.
TEST_F(HtmlDrawerTest, MessageSamples) {
  QImage info(32, 32, QImage::Format_ARGB32);
  info.fill(Qt::transparent);
  {
    // The painter lives in this block, so its painting ends before the image is registered.
    QPainter p(&info);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x2F, 0x6F, 0xBF));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 30, 30);
    p.setPen(Qt::white);
    QFont f("DejaVu Sans");
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, "i");
  }
  const quintptr handle = CVeloHtmlDrawer::RegisterImage(info);
  const QStringList messages = {
      "Please select a valid folder path.",
      "Are you sure to stop the running process?",
      "File(s) saving process has been completed.Saved file(s) location is:<br><a "
      "href='/tmp/out'>/tmp/out</a>",
      "/home/u/Decks/plan.zizoalready exist in the list.",
  };
  QImage sheet(520, 320, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  DeviceContext dc(&sheet);
  // Fills the graded background behind each message box.
  CVeloDrawManager background;
  int y = 0;
  for (const QString& message : messages) {
    // A new drawer for each message, so links and tables from one message do not carry into the
    // next.
    CVeloHtmlDrawer drawer;
    const QString markup = QString(
                               "<table cellpadding=5><tr><td width=32><icon handle=0x%1></td>"
                               "<td>%2</td></tr></table>")
                               .arg(handle, 0, 16)
                               .arg(message);
    const QSize size = drawer.Measure(dc, markup);
    // Each box is 20 px taller than the measured markup, which is drawn inset 10 px on every side.
    const QRect box(0, y, 520, size.height() + 20);
    background.FillEffect(dc, kEffectVBump, box, Rgb(253, 223, 179), Rgb(251, 203, 132),
                          Rgb(253, 223, 179), 0);
    drawer.Draw(dc, box.adjusted(10, 10, -10, -10));
    // Leaves a 4 px gap before the next box.
    y += box.height() + 4;
  }
  QDir().mkpath(ZIZO_SCREENSHOT_DIR);
  // Saves only the height the boxes used.
  ASSERT_TRUE(
      sheet.copy(0, 0, 520, y).save(QStringLiteral(ZIZO_SCREENSHOT_DIR "/html_messages.png")));
}

}  // namespace
}  // namespace zizo
