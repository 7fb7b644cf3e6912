// The painted progress bar, the preview box and the prompting edit field on real widgets.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "support/files.h"
#include "ui/edit_prompt.h"
#include "ui/est_progress_ctrl.h"
#include "ui/picture_box.h"
#include "ui/ui_seams.h"

namespace zizo::testing {
namespace {

std::time_t LocalClock(int hour, int minute, int second) {
  return QDateTime(QDate(2026, 12, 11), QTime(hour, minute, second)).toSecsSinceEpoch();
}

TEST(EstProgressCtrlTest, WorkedExampleUnderUsEnglish) {
  CEstProgressCtrl bar;
  bar.resize(400, 16);
  bar.SetTimeLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  std::time_t now = LocalClock(10, 0, 0);
  bar.SetClock([&] { return now; });
  bar.ResetEstimate();
  bar.SetRange(4);
  bar.SetPos(1);
  bar.grab();  // a paint takes the start of the estimate
  now = LocalClock(10, 0, 30);
  bar.SetRange(10);
  bar.SetPos(5);
  bar.grab();
  EXPECT_EQ(bar.FormatProgressText(), "50.00% complete. Estimated completion: 10:01:00 AM");
}

TEST(EstProgressCtrlTest, FractionsAndTheirEstimates) {
  CEstProgressCtrl bar;
  bar.resize(300, 16);
  bar.SetTimeLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  std::time_t now = LocalClock(15, 4, 5);
  bar.SetClock([&] { return now; });
  bar.ResetEstimate();
  bar.SetRange(3);
  bar.SetPos(0);
  bar.grab();
  EXPECT_EQ(bar.FormatProgressText(), "") << "position 0: no text";
  bar.SetPos(1);
  bar.grab();
  EXPECT_EQ(bar.FormatProgressText(), "33.33% complete. Estimated completion: 3:04:05 PM")
      << "first positive position: the estimate is now";
  now = LocalClock(15, 5, 5);
  bar.SetPos(3);
  bar.grab();
  EXPECT_EQ(bar.FormatProgressText(), "100.00% complete. Estimated completion: 3:05:05 PM")
      << "at the end the estimate is the current time";
  bar.ResetEstimate();
  bar.SetRange(0);
  bar.grab();
  EXPECT_EQ(bar.FormatProgressText(), "") << "a reset forgets the estimate";
}

TEST(EstProgressCtrlTest, BarIsFilledInProportion) {
  CEstProgressCtrl bar;
  bar.resize(200, 16);
  bar.SetRange(4);
  bar.SetPos(1);
  QImage image = bar.grab().toImage();
  const QColor fill = bar.palette().color(QPalette::Highlight);
  const QColor empty = bar.palette().color(QPalette::Button);
  EXPECT_EQ(image.pixelColor(2, 1), fill);
  EXPECT_EQ(image.pixelColor(47, 1), fill);
  EXPECT_EQ(image.pixelColor(52, 1), empty);
  EXPECT_EQ(image.pixelColor(198, 1), empty);
}

// Over the filled part the text is white with smoothed edges, each edge pixel a mix of white
// and the bar's colour: no coloured fringe around it.
TEST(EstProgressCtrlTest, TextOverTheFilledPartIsWhite) {
  CEstProgressCtrl bar;
  // A still clock: on the real one the estimate taken at the paint may have passed (and so not
  // be shown) by the time the test reads it back.
  const std::time_t now = LocalClock(9, 0, 0);
  bar.SetClock([now] { return now; });
  bar.resize(400, 20);
  bar.SetRange(1);
  bar.SetPos(1);
  const QImage image = bar.grab().toImage();
  ASSERT_FALSE(bar.FormatProgressText().isEmpty());
  const QColor fill = bar.palette().color(QPalette::Highlight);
  // How far from the bar's colour towards white a channel has gone, 0 to 1.
  auto towards_white = [](int channel, int from) {
    return from == 255 ? -1.0 : static_cast<double>(channel - from) / (255 - from);
  };
  int white = 0, smoothed = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      const double shares[] = {towards_white(pixel.red(), fill.red()),
                               towards_white(pixel.green(), fill.green()),
                               towards_white(pixel.blue(), fill.blue())};
      double low = 1.0, high = 0.0;
      for (double share : shares) {
        if (share >= -0.5) {  // a channel already white in the bar tells nothing
          low = std::min(low, share);
          high = std::max(high, share);
        }
      }
      ASSERT_TRUE(low >= -0.02 && high <= 1.02 && high - low <= 0.04)
          << x << "," << y << ": " << pixel.name().toStdString() << " is no mix of "
          << fill.name().toStdString() << " and white";
      white += low > 0.5;
      smoothed += pixel != QColor(Qt::white) && pixel != fill;
    }
  }
  EXPECT_GT(white, 100) << "the text is there";
  EXPECT_GT(smoothed, 20) << "its edges are smoothed";
}

// An estimate taken at an earlier paint is not shown once the clock has passed it.
TEST(EstProgressCtrlTest, CompletionInThePastIsNotShown) {
  CEstProgressCtrl bar;
  bar.SetTimeLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  std::time_t now = LocalClock(9, 0, 0);
  bar.SetClock([&] { return now; });
  bar.SetRange(2);
  bar.SetPos(2);
  bar.UpdateEstimate();
  EXPECT_EQ(bar.FormatProgressText(), "100.00% complete. Estimated completion: 9:00:00 AM");
  now = LocalClock(9, 0, 1);
  EXPECT_EQ(bar.FormatProgressText(), "");
  bar.UpdateEstimate();
  EXPECT_EQ(bar.FormatProgressText(), "100.00% complete. Estimated completion: 9:00:01 AM");
}

// The whole job's estimate never ends before the estimate of the file in hand: a large last
// file, slow from its start, moves the total's completion with it.
TEST(EstProgressCtrlTest, TotalNeverEndsBeforeTheFileInHand) {
  CEstProgressCtrl file, total;
  total.SetEndsNoEarlierThan(&file);
  std::time_t now = LocalClock(9, 0, 0);
  for (CEstProgressCtrl* bar : {&file, &total}) {
    bar->SetTimeLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    bar->SetClock([&] { return now; });
    bar->SetRange(100);
    bar->SetPos(1);  // the estimates start
    bar->UpdateEstimate();
  }
  now = LocalClock(9, 0, 10);
  file.SetPos(10);   // 10 % of the file in 10 s: done at 9:01:40
  total.SetPos(50);  // half the files in 10 s: on its own, done at 9:00:20
  file.UpdateEstimate();
  total.UpdateEstimate();
  EXPECT_EQ(file.FormatProgressText(), "10.00% complete. Estimated completion: 9:01:40 AM");
  EXPECT_EQ(total.FormatProgressText(), "50.00% complete. Estimated completion: 9:01:40 AM");
  // Where the total ends later, its own estimate stands.
  file.SetPos(100);
  file.UpdateEstimate();
  EXPECT_EQ(total.FormatProgressText(), "50.00% complete. Estimated completion: 9:00:20 AM");
}

// The Select files dialog sits over the window that asks, offers every kind of presentation the
// repair takes (the name field holds no pattern that would hide them), and opens in the folder
// chosen from last.
TEST(OpenFilesDialogTest, CentredOverItsWindowOfferingEveryKindInTheLastFolder) {
  QWidget window;
  window.setGeometry(300, 200, 900, 700);
  window.show();
  std::unique_ptr<QFileDialog> dialog = MakeOpenFilesDialog(&window);
  const QPoint offset = dialog->frameGeometry().center() - window.frameGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), "");
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
  EXPECT_EQ(dialog->nameFilters().front(), "Presentations (*.zizo *.pptm *.pptx *.ppsx *.potx)");
  EXPECT_FALSE(dialog->filter().testFlag(QDir::CaseSensitive)) << "DECK.PPTX is offered too";

  QTemporaryDir settings, folder;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  RememberFolder(folder.path());
  EXPECT_EQ(MakeOpenFilesDialog(&window)->directory().absolutePath(), folder.path());
}

// Both file dialogs take three quarters of the window, and the names' column takes what the
// other columns leave, so names are not cut at the dialog's first showing.
TEST(OpenFilesDialogTest, SizedToTheWindowWithTheNamesColumnWide) {
  QWidget window;
  window.setGeometry(100, 100, 1000, 700);
  window.show();
  for (const auto& dialog : {MakeOpenFilesDialog(&window), MakePickFolderDialog(&window)}) {
    dialog->setViewMode(QFileDialog::Detail);
    dialog->show();
    QApplication::processEvents();
    EXPECT_GE(dialog->width(), 700);
    EXPECT_GE(dialog->height(), 500);
    auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    EXPECT_GE(details->header()->sectionSize(0), details->viewport()->width() / 2);
    dialog->hide();
  }
  EXPECT_EQ(MakePickFolderDialog(&window)->fileMode(), QFileDialog::Directory);
}

TEST(EstProgressCtrlTest, TimeOfDayKeepsSecondsAndDropsTheZone) {
  QTime t(10, 1, 0);
  EXPECT_EQ(TimeWithSeconds(QLocale(QLocale::English, QLocale::UnitedStates), t), "10:01:00 AM");
  EXPECT_EQ(TimeWithSeconds(QLocale(QLocale::German, QLocale::Germany), t), "10:01:00");
}

TEST(PictureBoxTest, NoticesStartAtTheirCorner) {
  CPictureBox box;
  box.resize(300, 200);
  box.SetImage(QString(), 4);
  EXPECT_EQ(CPictureBox::Notice(4), "No image is present \n in the selected .zizo file(s)");
  QImage image = box.grab().toImage();
  const QColor background = box.palette().color(QPalette::Button);
  int left = image.width(), top = image.height();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) != background) {
        left = std::min(left, x);
        top = std::min(top, y);
      }
    }
  }
  EXPECT_GE(left, 10);
  EXPECT_LE(left, 13);
  EXPECT_GE(top, 20);
  EXPECT_LE(top, 26);
}

// The picture fills the box as far as its proportions allow, centred; never stretched.
TEST(PictureBoxTest, PictureKeepsItsProportionsInTheMiddleOfTheBox) {
  TempDir dir;
  QImage picture(100, 50, QImage::Format_RGB32);
  picture.fill(QColor(200, 30, 40));
  ASSERT_TRUE(picture.save(QString::fromStdString(dir / "p.png")));
  CPictureBox box;
  box.resize(300, 300);
  box.SetImage(QString::fromStdString(dir / "p.png"), 6);
  ASSERT_TRUE(box.HasPicture());
  QImage image = box.grab().toImage();
  const QColor red(200, 30, 40), ground = box.palette().color(QPalette::Button);
  // 100x50 in 300x300: 300x150, from row 75 to row 224.
  EXPECT_EQ(image.pixelColor(0, 80), red);
  EXPECT_EQ(image.pixelColor(299, 220), red);
  EXPECT_EQ(image.pixelColor(150, 150), red);
  EXPECT_EQ(image.pixelColor(150, 40), ground) << "above the picture";
  EXPECT_EQ(image.pixelColor(150, 260), ground) << "below it";

  std::filesystem::remove(dir / "p.png");  // never held open: the folder can go at once
  WriteFile(dir / "notes.png", "not a picture");
  box.SetImage(QString::fromStdString(dir / "notes.png"), 6);
  EXPECT_FALSE(box.HasPicture());
  QImage plain = box.grab().toImage();
  const QColor background = box.palette().color(QPalette::Button);
  EXPECT_EQ(plain.pixelColor(15, 25), background);
  EXPECT_EQ(plain.pixelColor(150, 150), background);
}

TEST(EditPromptTest, PromptReadsAsEmptyAndGoesAtTheFirstKey) {
  CXEditPrompt edit;
  edit.SetPromptText("<Enter valid path to save repaired pptm file(s).>");
  edit.SetPromptColour(QColor(158, 158, 158));
  EXPECT_TRUE(edit.ShowingPrompt());
  EXPECT_EQ(edit.text(), "<Enter valid path to save repaired pptm file(s).>");
  EXPECT_EQ(edit.Text(), "");
  EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(158, 158, 158));
  edit.SetText("");
  EXPECT_TRUE(edit.ShowingPrompt()) << "an empty text keeps the prompt";
  QTest::keyClick(&edit, Qt::Key_Slash);
  EXPECT_FALSE(edit.ShowingPrompt());
  EXPECT_EQ(edit.Text(), "/");
  edit.SetText("");
  EXPECT_EQ(edit.Text(), "");
  EXPECT_FALSE(edit.ShowingPrompt()) << "the prompt does not come back";
}

// In a field too narrow for the whole prompt, its start shows, focused or not.
TEST(EditPromptTest, NarrowFieldShowsThePromptsStart) {
  QWidget window;
  CXEditPrompt edit(&window);
  edit.SetPromptText(QStringLiteral("<Enter valid path to save repaired pptm file(s).>"));
  edit.resize(90, 22);
  window.show();
  EXPECT_EQ(edit.cursorPosition(), 0);
  edit.setFocus();
  QApplication::processEvents();
  EXPECT_EQ(edit.cursorPosition(), 0);
  EXPECT_TRUE(edit.ShowingPrompt());
  // The first characters are drawn at the field's left: its left third holds ink.
  const QImage image = edit.grab().toImage();
  const QColor background = image.pixelColor(image.width() - 3, image.height() / 2);
  int ink = 0;
  for (int x = 4; x < image.width() / 3; ++x)
    for (int y = 4; y < image.height() - 4; ++y)
      ink += image.pixelColor(x, y) != background;
  EXPECT_GT(ink, 10);
  QDir().mkpath(QStringLiteral(ZIZO_SCREENSHOT_DIR));
  image.save(QStringLiteral(ZIZO_SCREENSHOT_DIR) + QStringLiteral("/narrow_prompt.png"));
}

TEST(EditPromptTest, ClickOrProgramTextDropsThePrompt) {
  CXEditPrompt clicked;
  QTest::mouseClick(&clicked, Qt::LeftButton);
  EXPECT_FALSE(clicked.ShowingPrompt());
  EXPECT_EQ(clicked.text(), "");
  CXEditPrompt set;
  set.SetText("/home/u/out");
  EXPECT_EQ(set.Text(), "/home/u/out");
  EXPECT_FALSE(set.ShowingPrompt());
}

}  // namespace
}  // namespace zizo::testing
