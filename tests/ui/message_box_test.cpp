// The message box service on real widgets: closing rules, sizes, buttons, count-downs, the
// "Do not show again" store, and screenshots of the system's messages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include "richmsg/box/rich_message_box.h"
#include "richmsg/html/velo_html_drawer.h"
#include "support/files.h"

namespace zizo::testing {
namespace {

// Tests the rich message box on real widgets: how Escape, close, Enter and clicks end it, how wide
// and tall it gets and where its buttons sit, its count-downs, the stored "Do not show again"
// answer, links in its three text areas, and screenshots of the program's messages. Each test
// builds its box from Params, which adds kRmbNoSound to every style and leaves the owner empty
// unless a test sets one. Most tests build a CVeloMessageBoxTemplate directly and drive it with
// QTest; two go through RichMessageBoxIndirect, which waits for the answer. Count-downs are driven
// by calling Tick by hand rather than waiting on a timer.
RichMessageBoxParams Params(const QString& text, uint32_t style) {
  RichMessageBoxParams params = AppMessageBoxParams(nullptr, text, style | kRmbNoSound);
  return params;
}

// An OK box counts Escape and the window's close as result 2, while a Yes/No box ignores close and
// treats Escape as No.
TEST(MessageBoxTest, OkEndsWithCancelOnEscapeOrCloseYesNoWithNoOnEscape) {
  CVeloMessageBoxTemplate ok(Params("Please select a valid folder path.", 0x40));
  ok.show();
  QTest::keyClick(&ok, Qt::Key_Escape);
  EXPECT_EQ(ok.result(), 2) << "MB_OK closed with Escape returns 2, not 1";
  CVeloMessageBoxTemplate closed(Params("x", 0x40));
  closed.show();
  closed.close();
  EXPECT_EQ(closed.result(), 2);

  CVeloMessageBoxTemplate question(Params("Do you really want to exit?", 0x24));
  question.show();
  question.close();
  // Closing a Yes/No box is refused, so the result stays 0 and the box stays up; only Escape or a
  // button ends it.
  EXPECT_EQ(question.result(), 0);
  EXPECT_TRUE(question.isVisible()) << "Yes/No has no close box";
  EXPECT_FALSE(question.windowFlags() & Qt::WindowCloseButtonHint);
  QTest::keyClick(&question, Qt::Key_Escape);
  EXPECT_EQ(question.result(), kIdNo) << "Escape answers No";
  EXPECT_FALSE(question.isVisible());
  CVeloMessageBoxTemplate clicked(Params("Do you really want to exit?", 0x24));
  clicked.show();
  QTest::mouseClick(clicked.ButtonFor(kIdNo), Qt::LeftButton);
  EXPECT_EQ(clicked.result(), kIdNo);
}

// Enter presses the focused button: the default at first, "No" after Tab.
TEST(MessageBoxTest, EnterPressesTheFocusedButton) {
  // Runs once pressing Enter at once and once after one Tab, building a fresh box each time so the
  // first answer cannot leak into the second.
  for (bool tab : {false, true}) {
    CVeloMessageBoxTemplate question(Params("Do you really want to exit?", 0x24));
    question.show();
    // The box must be the active window for its focus widget to be set and for key clicks to reach
    // the focused button.
    QApplication::setActiveWindow(&question);
    EXPECT_EQ(question.focusWidget(), question.ButtonFor(kIdYes)) << "the default has the focus";
    if (tab)
      QTest::keyClick(question.focusWidget(), Qt::Key_Tab);
    QTest::keyClick(question.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(question.result(), tab ? kIdNo : kIdYes);
  }
}

// A narrow box is still wide enough for its caption; no box can be minimised or maximised; a
// Yes/No box has no close box to press.
TEST(MessageBoxTest, FrameFitsItsCaptionAndOffersOnlyWhatWorks) {
  CVeloMessageBoxTemplate ok(Params("x", 0x40));
  QFont bold = QApplication::font();
  bold.setBold(true);
  // The width must exceed the caption drawn in the bold application font plus 60 pixels, leaving
  // room beside the title for the frame's controls.
  EXPECT_GT(ok.width(), QFontMetrics(bold).horizontalAdvance(ok.windowTitle()) + 60);
  // 0x40 is the OK box and 0x24 the Yes/No box; only the OK box keeps a close box.
  for (uint32_t style : {0x40u, 0x24u}) {
    CVeloMessageBoxTemplate box(Params("Do you really want to exit?", style));
    const Qt::WindowFlags flags = box.windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(bool(flags & Qt::WindowCloseButtonHint), style == 0x40u);
  }
}

// A box without an owner (as a worker shows it) waits for its answer without blocking any
// window: nothing is modal while it shows, so Stop can still be pressed.
TEST(MessageBoxTest, BoxWithoutOwnerLeavesEveryWindowUsable) {
  QWidget window;
  window.show();
  bool seen = false;
  // Starts as the plain window rather than null, so the check below fails if the timer never found
  // a box.
  QWidget* modal = &window;
  // A zero-delay shot runs only once the event loop turns, which happens while
  // RichMessageBoxIndirect below is waiting for its answer; it finds the visible box, records the
  // modal widget and presses OK.
  QTimer::singleShot(0, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<CVeloMessageBoxTemplate*>(top); box && box->isVisible()) {
        seen = true;
        modal = QApplication::activeModalWidget();
        box->ButtonFor(kIdOk)->click();
      }
    }
  });
  // The call returns only after the timer's click, so its result must be OK.
  EXPECT_EQ(RichMessageBoxIndirect(Params("Resource temporarily unavailable", 0x40)), kIdOk);
  EXPECT_TRUE(seen);
  EXPECT_EQ(modal, nullptr) << "the box is not modal";
}

TEST(MessageBoxTest, CaptionsSizesAndButtons) {
  // An empty text and an empty caption give the smallest box: no message area and a fallback
  // title.
  RichMessageBoxParams empty = Params("", 0);
  empty.caption.clear();
  CVeloMessageBoxTemplate box(empty);
  EXPECT_EQ(box.windowTitle(), "Error") << "an empty caption without owner";
  // With nothing to show the height is one margin of 11 plus the button cell, e.g. 11 + 29 = 40
  // for a 29-pixel cell.
  EXPECT_EQ(box.height(), 11 + box.ButtonSize().height()) << "only the control area";
  // At least one 80-pixel button plus an 11-pixel margin on each side, i.e. 102.
  EXPECT_GE(box.width(), 80 + 2 * 11) << "a one-button box";
  EXPECT_GE(box.ButtonSize().width(), 80);
  EXPECT_GE(box.ButtonSize().height(), 23);

  RichMessageBoxParams custom = Params("Choose", 0);
  // The empty middle line gives no button, so two buttons are expected, the second captioned
  // "Third".
  custom.custom_buttons = "First\r\n\nThird";
  CVeloMessageBoxTemplate two(custom);
  EXPECT_EQ(two.ButtonIds(), (QVector<int>{23, 24}));
  EXPECT_EQ(two.ButtonFor(24)->text(), "Third");
  // Five lines are given but only four buttons are made.
  custom.custom_buttons = "1\n2\n3\n4\n5";
  CVeloMessageBoxTemplate four(custom);
  EXPECT_EQ(four.ButtonIds(), (QVector<int>{23, 24, 25, 26})) << "a fifth line is ignored";

  // Index 5 points past the two buttons of Yes/No, so Yes becomes the default.
  CVeloMessageBoxTemplate beyond(Params("x", 0x4 | 0x500));  // Yes/No, default index 5
  EXPECT_TRUE(beyond.ButtonFor(kIdYes)->isDefault())
      << "an index beyond the buttons picks the first";
  const QSize first = beyond.ButtonFor(kIdYes)->size();
  EXPECT_EQ(beyond.ButtonFor(kIdNo)->size(), first) << "all buttons share one size";
  // ButtonSize is the cell a button sits in; the button itself is 10 narrower and 6 lower, so a
  // 90x29 cell holds a 80x23 button.
  EXPECT_EQ(first, beyond.ButtonSize() - QSize(10, 6));
}

TEST(MessageBoxTest, ButtonRowFollowsItsAlignment) {
  // 0 places the row at the left margin, 1 at the right margin and 2 in the middle.
  for (int align : {0, 1, 2}) {
    RichMessageBoxParams params = Params("Are you sure to stop the running process?", 0x24);
    params.button_align = align;
    CVeloMessageBoxTemplate box(params);
    const QSize b = box.ButtonSize();
    // Two cells with an 11-pixel gap between them: for a 90-wide cell the row is 2 * 101 - 11 =
    // 191.
    const int row = 2 * (b.width() + 11) - 11;
    // For align 1 on a 300-wide box with that row, x = 300 - 11 - 191 = 98; for align 2 it is (300
    // - 191) / 2 = 54.
    const int x = align == 0 ? 11 : align == 1 ? box.width() - 11 - row : (box.width() - row) / 2;
    const int y = box.height() - 11 - b.height();
    EXPECT_EQ(box.ButtonFor(kIdYes)->geometry(), QRect(x + 10, y, b.width() - 10, b.height() - 6))
        << align;
    // The No button starts one cell width plus one pixel after the row's start, then the same
    // 10-pixel inset as Yes.
    EXPECT_EQ(box.ButtonFor(kIdNo)->geometry().x(), x + b.width() + 1 + 10) << align;
  }
}

TEST(MessageBoxTest, TrailingLineBreakAddsNoHeight) {
  CVeloMessageBoxTemplate plain(Params("No such file or directory", 0x40));
  CVeloMessageBoxTemplate broken(Params("No such file or directory\n", 0x40));
  EXPECT_EQ(plain.height(), broken.height());
}

// Both a time-out of 3 and a disable time of 2 are set; the test expects the button to be
// re-enabled when the count ends instead of being pressed.
TEST(MessageBoxTest, BothCountDownsEnableInsteadOfPressing) {
  RichMessageBoxParams params = Params("Wait", 0x40);
  params.timeout_seconds = 3;
  params.disable_seconds = 2;
  CVeloMessageBoxTemplate box(params);
  EXPECT_EQ(box.Countdown(), 3) << "the count starts from the time-out";
  EXPECT_FALSE(box.ButtonFor(kIdOk)->isEnabled());
  EXPECT_EQ(box.ButtonFor(kIdOk)->text(), "OK = 3");
  box.show();
  // Tick is called by hand once per second of the time-out, so the test needs no real timer.
  for (int i = 0; i < 3; ++i)
    box.Tick();
  EXPECT_TRUE(box.isVisible()) << "not pressed";
  EXPECT_TRUE(box.ButtonFor(kIdOk)->isEnabled());
  EXPECT_EQ(box.ButtonFor(kIdOk)->text(), "OK");

  // Without a disable time the same count-down ends by pressing the default button, here OK.
  RichMessageBoxParams timeout = Params("Closing soon", 0x40);
  timeout.timeout_seconds = 1;
  CVeloMessageBoxTemplate pressed(timeout);
  pressed.show();
  pressed.Tick();
  EXPECT_EQ(pressed.result(), kIdOk) << "a time-out alone presses the default button";
}

TEST(MessageBoxTest, DoNotShowAgainIsStoredAndReturnedAtOnce) {
  // Points the user-scope INI settings at a temporary folder so the stored answer neither reads
  // nor leaves behind real settings.
  TempDir settings;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                     QString::fromStdString(settings.path().string()));
  RichMessageBoxParams params = Params("Tip", 0x40 | kRmbCheckBox);
  params.suppress_module = "tips";
  params.suppress_line = 7;
  CVeloMessageBoxTemplate box(params);
  ASSERT_NE(box.CheckBox(), nullptr);
  // The box is made with kRmbCheckBox, so it has a check box; ticking it asks for the answer to be
  // stored when OK is pressed.
  box.CheckBox()->setChecked(true);
  box.show();
  QTest::mouseClick(box.ButtonFor(kIdOk), Qt::LeftButton);
  const int answer = box.result();
  // The result carries the checked flag alongside the button id.
  EXPECT_EQ(answer, kIdOk | static_cast<int>(kRmbCheckBoxChecked));
  // No timer presses a button here, so this returns only if the stored answer is used without
  // waiting on a box.
  EXPECT_EQ(RichMessageBoxIndirect(params), answer) << "a stored answer returns without a box";
  // The settings key joins the module name and the line number under the VeloMessageBox group.
  EXPECT_TRUE(SuppressKey(params).endsWith("/VeloMessageBox/tips7"));
}

TEST(MessageBoxTest, LinkInTheSaveFinishedMessage) {
  CVeloMessageBoxTemplate box(
      Params("File(s) saving process has been completed.Saved file(s) location is:<br><a "
             "href='/tmp/out'>/tmp/out</a>",
             0x40));
  box.show();
  box.grab();  // a paint records the link areas
  // The message area holds exactly one link, and its target comes from the href, not from the
  // visible text.
  ASSERT_EQ(box.Message().LinkAreas().size(), 1);
  EXPECT_EQ(box.Message().LinkAreas()[0].target, "/tmp/out");
}

TEST(MessageBoxTest, HeaderMoreInformationSeparatorsAndReport) {
  QWidget owner;
  RichMessageBoxParams params = Params("Something went wrong while saving.", 0x10);
  params.owner = &owner;
  params.header_height = 20;
  params.header_text = "<h2>Saving failed</h2>";
  params.header_area.fill_effect = 1;
  params.header_area.separator = 1;
  params.header_area.separator_text = "Details";
  params.control_area.separator = 2;
  params.more_info_text = "The folder could not be written:<br>Permission denied";
  params.more_info_area.separator = 3;
  // The Report button posts this event type to the owner, which the filter below counts.
  params.report_message = QEvent::User + 7;
  CVeloMessageBoxTemplate box(params);
  EXPECT_GE(box.HeaderHeight(), 20);
  // With more-information text and a report message set, Report and More follow OK in that order.
  EXPECT_EQ(box.ButtonIds(), (QVector<int>{kIdOk, kIdReport, kIdMore}));
  const int collapsed = box.height();
  box.show();
  box.grab();
  QTest::mouseClick(box.ButtonFor(kIdMore), Qt::LeftButton);
  EXPECT_TRUE(box.Expanded());
  // Expanding adds exactly the more-information area's height; collapsing below restores the first
  // height.
  EXPECT_EQ(box.height(), collapsed + box.MoreInfoHeight());
  EXPECT_EQ(box.ButtonFor(kIdMore)->text(), "<< More");
  // The screenshot folder comes from the build and is created if it is missing.
  QDir().mkpath(ZIZO_SCREENSHOT_DIR);
  box.grab().save(QStringLiteral(ZIZO_SCREENSHOT_DIR "/box_more_information.png"));
  QTest::mouseClick(box.ButtonFor(kIdMore), Qt::LeftButton);
  EXPECT_EQ(box.height(), collapsed);
  EXPECT_EQ(box.ButtonFor(kIdMore)->text(), "More >>");

  struct Filter : QObject {
    int reports = 0;
    // Counts the report events that reach the owner and returns false, so each event still goes on
    // to the owner.
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::User + 7)
        ++reports;
      return false;
    }
  };
  Filter filter;
  owner.installEventFilter(&filter);
  QTest::mouseClick(box.ButtonFor(kIdReport), Qt::LeftButton);
  EXPECT_EQ(filter.reports, 1) << "Report sends its message to the owner";
  EXPECT_TRUE(box.isVisible()) << "Report keeps the box open";
}

// With the count in the title the default button keeps its plain caption; the close box waits
// for the end of a disabled count-down only where the count is in the title or Cancel is the
// default; caption overrides reach the check box, the title's format and More/Less.
TEST(MessageBoxTest, CountDownsAndCaptionOverrides) {
  RichMessageBoxParams in_title = Params("Wait", 0x40 | kRmbCheckBox);
  in_title.disable_seconds = 2;
  in_title.countdown_in_caption = true;
  // The count-down format takes the caption and the seconds left, giving "caption: 2 s" at first.
  in_title.button_captions = {{kCaptionCountdown, "%s: %d s"}, {kCaptionCheckBox, "Never again"}};
  in_title.more_info_text = "details";
  in_title.button_captions.insert(kIdMore, "Details");
  in_title.button_captions.insert(kIdLess, "Fewer");
  CVeloMessageBoxTemplate box(in_title);
  // The disable time of 2 appears in the title through the "%s: %d s" override.
  EXPECT_EQ(box.windowTitle(), "Brenlow pptm Repair: 2 s");
  EXPECT_EQ(box.ButtonFor(kIdOk)->text(), "OK") << "the count shows in the title only";
  // While a count in the title is running the close box is withheld.
  EXPECT_FALSE(box.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(box.findChild<QLabel*>()->text(), "Never again");
  // The check box itself is drawn at 13x13, separate from its label, which carries the override
  // text.
  EXPECT_EQ(box.CheckBox()->size(), QSize(13, 13));
  box.Tick();
  EXPECT_EQ(box.windowTitle(), "Brenlow pptm Repair: 1 s");
  box.Tick();
  // After two ticks the count is over and the title falls back to the plain caption.
  EXPECT_EQ(box.windowTitle(), "Brenlow pptm Repair");
  EXPECT_EQ(box.ButtonFor(kIdOk)->text(), "OK");
  EXPECT_TRUE(box.windowFlags() & Qt::WindowCloseButtonHint) << "OK alone may be closed";
  EXPECT_EQ(box.ButtonFor(kIdMore)->text(), "Details");
  QTest::mouseClick(box.ButtonFor(kIdMore), Qt::LeftButton);
  EXPECT_EQ(box.ButtonFor(kIdMore)->text(), "Fewer");

  // The count now shows on the OK button as "OK = 2".
  RichMessageBoxParams on_button = Params("Wait", 0x41);  // OK, Cancel; OK is the default
  on_button.disable_seconds = 2;
  CVeloMessageBoxTemplate counting(on_button);
  EXPECT_EQ(counting.ButtonFor(kIdOk)->text(), "OK = 2");
  EXPECT_TRUE(counting.windowFlags() & Qt::WindowCloseButtonHint)
      << "the count is on the button and OK is the default: closing stays allowed";
  // Only the default changes, yet the close box is now withheld during the count.
  on_button.style = 0x141;  // Cancel is the default
  CVeloMessageBoxTemplate cancel(on_button);
  EXPECT_FALSE(cancel.windowFlags() & Qt::WindowCloseButtonHint);
}

// Links work in all three areas: the header's link shows the hand and follows on a click.
TEST(MessageBoxTest, LinksInTheHeaderAndMoreInformation) {
  RichMessageBoxParams params = Params("Body", 0x40);
  params.header_height = 20;
  params.header_text = "<a href='https://example.org/help'>Help page</a>";
  params.more_info_text = "<a href='/tmp/log'>The log</a>";
  CVeloMessageBoxTemplate box(params);
  QStringList opened;
  // SetOpener swaps in a recorder for what normally opens a link; the return value is not checked
  // here.
  for (CVeloHtmlDrawer* area : {&box.Header(), &box.MoreInfo()}) {
    area->SetOpener([&](const QString& target) {
      opened << target;
      return 42;
    });
  }
  box.show();
  // More is expanded before the paint so that the more-information area is drawn and records its
  // link areas too.
  QTest::mouseClick(box.ButtonFor(kIdMore), Qt::LeftButton);
  box.grab();
  for (CVeloHtmlDrawer* area : {&box.Header(), &box.MoreInfo()}) {
    ASSERT_FALSE(area->LinkAreas().isEmpty());
    // The centre of the first link's rectangle is used as a point in the box for both the move and
    // the click.
    const QPoint on_link = area->LinkAreas()[0].rect.center();
    QTest::mouseMove(&box, on_link);
    EXPECT_EQ(box.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&box, Qt::LeftButton, {}, on_link);
  }
  // One link per area was followed, header first, in the order the loop visited them.
  EXPECT_EQ(opened, (QStringList{"https://example.org/help", "/tmp/log"}));
}

// A user icon takes the icon's place; a separator text in the control area widens the box.
TEST(MessageBoxTest, UserIconTopmostAndControlSeparatorWidth) {
  // kMbUserIcon takes the icon from user_icon, and kMbTopmost is checked below as the stay-on-top
  // flag.
  RichMessageBoxParams params = Params("x", kMbUserIcon | kMbTopmost);
  params.user_icon = QImage(32, 32, QImage::Format_RGB32);
  params.user_icon.fill(Qt::red);
  params.control_area.separator = 1;
  params.control_area.separator_text = QString(60, 'w');
  CVeloMessageBoxTemplate box(params);
  // The user icon is handed to the message text as an icon tag in its markup.
  EXPECT_TRUE(box.MessageMarkup().contains("<icon handle="));
  EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
  // Sixty wide letters in the control separator force the box to be at least that text's width
  // plus 10.
  EXPECT_GE(box.width(), QFontMetrics(box.font()).horizontalAdvance(QString(60, 'w')) + 10);
}

// A paint that shows nothing new reuses the last one; a hovered link lays the text out again.
TEST(MessageBoxTest, LayoutIsKeptBetweenPaintsUntilTheHoverChanges) {
  CVeloMessageBoxTemplate box(Params(
      "Saved file(s) location is:<br><a href='/home/user/Repaired'>/home/user/Repaired</a>", 0x40));
  int runs = 0;
  // The observer counts each layout of the message text, so the test can tell a reused layout from
  // a new one.
  box.Message().SetRunObserver([&](const QString&, const HtmlStyle&) { ++runs; });
  box.show();
  box.grab();
  const int first = runs;
  EXPECT_GT(first, 0);
  box.grab();
  EXPECT_EQ(runs, first) << "nothing changed: no second layout";
  // TrackCursor puts the hover on the link without sending mouse events, so the next paint must
  // lay the text out again in the hover style.
  box.Message().TrackCursor(box.Message().LinkAreas()[0].rect.center());
  box.grab();
  EXPECT_GT(runs, first) << "the hovered link is drawn in its hover style";
}

// The system's messages as the user sees them.
TEST(MessageBoxTest, Screenshots) {
  // The screenshots go to the folder set by the build, which is created first.
  const QString folder = QStringLiteral(ZIZO_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  struct Shot {
    const char* name;
    QString text;
    uint32_t style;
  } shots[] = {
      {"box_exit", "Do you really want to exit?", 0x24},
      {"box_stop", "Are you sure to stop the running process?", 0x24},
      {"box_duplicate",
       "/home/user/Documents/Quarterly reviews/2026/December/plan for the board.zizo"
       "already exist in the list.",
       0x40},
      {"box_os_error", "/home/user/Documents/deck.zizo: No such file or directory", 0x40},
      {"box_part_lost",
       "/home/user/Documents/deck.zizo: part ppt\\media\\image1.png could not be written: No "
       "space left on device",
       0x40},
      {"box_saved_with_failures",
       "File(s) saving process has been completed, but not everything was saved:<br>"
       "/home/user/Documents/deck.zizo: No space left on device<br>"
       "/home/user/Documents/plan.zizo: picture ppt/media/image3.png could not be copied: Is a "
       "directory<br>Saved file(s) location is:<br><a "
       "href='/home/user/Repaired'>/home/user/Repaired</a>",
       0x40},
      {"box_saved",
       "File(s) saving process has been completed.Saved file(s) location is:<br><a "
       "href='/home/user/Repaired'>/home/user/Repaired</a>",
       0x40},
      {"box_saved_nothing",
       "File(s) saving process has been completed, but no file was saved:<br>"
       "/home/user/Documents/deck.zizo: the save was stopped while it was written<br>"
       "the save was stopped: /home/user/Documents/plan.zizo and the files after it are not "
       "saved<br>",
       0x40},
  };
  // Each message is shown and saved under its name as a PNG; a failed save stops the test.
  for (const Shot& shot : shots) {
    CVeloMessageBoxTemplate box(Params(shot.text, shot.style));
    box.show();
    ASSERT_TRUE(box.grab().save(folder + "/" + shot.name + ".png"));
    // The exit question is shot a second time after Tab moves the focus from Yes to No.
    if (QString(shot.name) == "box_exit") {
      QApplication::setActiveWindow(&box);
      QTest::keyClick(box.focusWidget(), Qt::Key_Tab);  // the focus moves to No
      ASSERT_TRUE(box.grab().save(folder + "/box_exit_after_tab.png"));
    }
    if (QString(shot.name) == "box_saved") {
      box.grab();
      // The box_saved message is shot once more with its link hovered, after a paint has filled
      // the link areas.
      box.Message().TrackCursor(box.Message().LinkAreas()[0].rect.center());
      ASSERT_TRUE(box.grab().save(folder + "/box_saved_hover.png"));
    }
  }
}

}  // namespace
}  // namespace zizo::testing
