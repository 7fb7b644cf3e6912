// The main window driven as a user would: select, repair, stop, preview, save, remove, close,
// and the layout at two sizes. Dialogs and message boxes are answered through the seams.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "app/main_frame.h"
#include "jobs/log_text.h"
#include "jobs/salvage_strategy.h"
#include "support/files.h"
#include "support/sample_package.h"
#include "support/zip_builder.h"
#include "ui/image_button.h"
#include "ui/main_view_fixture.h"
#include "ui/ui_thread.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(MainViewTest, FreshStartIsEmpty) {
  ExpectEnabled({Control::SelectButton},
                {Control::RemoveButton, Control::RepairButton, Control::BrowseButton,
                 Control::SaveButton, Control::ExtractMediaCheck, Control::DestinationEdit});
  EXPECT_TRUE(View()->ExitButton()->isEnabled());
  EXPECT_TRUE(View()->Button(Control::StopButton)->isHidden());
  EXPECT_TRUE(View()->Bar(ProgressBar::File)->isHidden());
  EXPECT_TRUE(View()->BarLabel(ProgressBar::Total)->isHidden());
  EXPECT_EQ(View()->Preview()->State(), 0);
  EXPECT_EQ(View()->Log()->toPlainText(),
            "Click Select files to select .zizo file(s) to repair....");
  EXPECT_EQ(View()->Instruction()->toPlainText(),
            "Click Select files to select .zizo file(s) to repair.\nClick Repair files to see the "
            "preview of the .zizo file(s).");
  EXPECT_TRUE(View()->ExtractMedia()->isChecked());
  EXPECT_EQ(View()->Flag(EnableFlag::Select), 1);
  EXPECT_EQ(View()->Flag(EnableFlag::Repair), 0);
  EXPECT_EQ(View()->Flag(EnableFlag::Save), 0);
}

TEST_F(MainViewTest, InstructionBoldsWholePhrasesOnly) {
  const QString text = View()->Instruction()->toPlainText();
  auto bold_at = [&](int position) {
    QTextCursor cursor(View()->Instruction()->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().fontWeight() == QFont::Bold;
  };
  int select = static_cast<int>(text.indexOf("Select files"));
  EXPECT_TRUE(bold_at(select));
  EXPECT_TRUE(bold_at(select + 11));
  EXPECT_FALSE(bold_at(select + 12)) << "the space after a phrase stays regular";
  int second_zizo = static_cast<int>(text.lastIndexOf(".zizo"));
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(bold_at(second_zizo + i));
  EXPECT_FALSE(bold_at(static_cast<int>(text.indexOf("Click"))));
}

TEST_F(MainViewTest, SelectRepairAndTheExactLog) {
  const QString a = Package("a.zizo"), b = Package("b.zizo"), c = Package("c.zizo", false);
  selections_.push_back({a, b, c});
  Click(View()->Button(Control::SelectButton));
  EXPECT_EQ(View()->FileList()->RowCount(), 3);
  EXPECT_EQ(View()->Log()->toPlainText(), "Select .zizo file(s) to Repair....");
  EXPECT_EQ(View()->Preview()->State(), 1);
  ExpectEnabled({Control::SelectButton, Control::RepairButton, Control::RemoveButton},
                {Control::SaveButton});

  Click(View()->Button(Control::RepairButton));
  EXPECT_FALSE(View()->Button(Control::StopButton)->isHidden()) << "Stop shows while repairing";
  Finish();
  QApplication::processEvents();

  const QColor black(0, 0, 0), green(0, 0x99, 0);
  std::vector<std::pair<QString, QColor>> expected;
  for (const QString& path : {a, b, c}) {
    // Only a file that left a picture says that its preview is available.
    expected.push_back({path + " file is open....\n" + path + " file is extracted....\n" + path +
                            " file is closed....\n" +
                            (path == c ? QString() : path + " preview of file is available....\n"),
                        black});
    expected.push_back({path + "  Repaired....\n", green});
    expected.push_back({QString(85, '*') + "\n", black});
  }
  expected.push_back({"Repairing process completed....\n" + QString(64, '_') + "\n\n", black});
  // Neighbouring black runs merge: compare the whole text and the green runs.
  QString all;
  std::vector<QString> greens;
  for (auto& [text, colour] : LogRuns()) {
    all += text;
    if (colour == green)
      greens.push_back(text);
  }
  QString expected_all;
  for (auto& [text, colour] : expected)
    expected_all += text;
  EXPECT_EQ(all + "\n", expected_all + "\n");
  EXPECT_EQ(greens, (std::vector<QString>{a + "  Repaired....\n", b + "  Repaired....\n",
                                          c + "  Repaired....\n"}));
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(View()->RowData(row), kRowRepaired);
    EXPECT_EQ(View()->FileList()->Row(row)->data(0, CTarvosListCtrl::kImageRole).toInt(),
              kImageRepaired);
  }
  EXPECT_TRUE(View()->Bar(ProgressBar::Total)->isHidden());
  EXPECT_TRUE(View()->Button(Control::StopButton)->isHidden());
  ExpectEnabled(
      {Control::SelectButton, Control::RepairButton, Control::RemoveButton, Control::BrowseButton,
       Control::SaveButton, Control::ExtractMediaCheck, Control::DestinationEdit},
      {});
  EXPECT_EQ(View()->Preview()->State(), 3);
  EXPECT_EQ(frame_.Flag().load(), 0);
}

// A worker's log lines are left for the window and do not wait for it: a deep repair of many
// small parts writes tens of thousands. The window shows them all, in order and in their
// colours, before anything else the worker does next.
TEST_F(MainViewTest, WorkerLogLinesDoNotWaitForTheWindowAndKeepTheirOrder) {
  View()->SetLogText(std::string());
  constexpr int kLines = 3000;
  auto colour_of = [](int i) { return i % 3 == 0 ? kRed : kBlack; };
  std::atomic<bool> written{false}, ended{false};
  std::thread worker([&] {
    for (int i = 0; i < kLines; ++i)
      View()->AppendLog("line " + std::to_string(i) + "\r\n", colour_of(i));
    written = true;
    View()->EnableControl(Control::SaveButton, false);  // carried to the window, and waits
    ended = true;
  });
  // The window takes no event meanwhile: a line that waited for it would hold the worker.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!written && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(written.load()) << "the worker waited for the window";
  while (!ended)
    QApplication::processEvents();
  worker.join();

  const QStringList lines = View()->Log()->toPlainText().split('\n');
  ASSERT_GE(lines.size(), kLines);
  for (int i = 0; i < kLines; ++i)
    ASSERT_EQ(lines[i], QString("line %1").arg(i)) << i;
  const std::vector<std::pair<QString, QColor>> runs = LogRuns();
  int line = 0;
  for (const auto& [text, colour] : runs) {
    for (const QString& said : text.split('\n', Qt::SkipEmptyParts)) {
      ASSERT_LT(line, kLines);
      EXPECT_EQ(said, QString("line %1").arg(line));
      EXPECT_EQ(colour, colour_of(line) == kRed ? QColor(0xFF, 0, 0) : QColor(0, 0, 0)) << line;
      ++line;
    }
  }
  EXPECT_EQ(line, kLines);
}

TEST_F(MainViewTest, StopWhileTheSecondOfThreeIsScanned) {
  const QString a = Package("a.zizo"), b = Package("b.zizo"), c = Package("c.zizo");
  selections_.push_back({a, b, c});
  Click(View()->Button(Control::SelectButton));
  // Stop is pressed, and answered Yes through the seam, when the second file is open and its
  // scan about to begin; the worker waits for the click.
  bool pressed = false;
  View()->SetStrategy(std::make_shared<ActingBeforeScan>(2, [&] {
    OnUiThread(View(), [&] {
      pressed = true;
      Click(View()->Button(Control::StopButton));
    });
  }));
  Click(View()->Button(Control::RepairButton));
  Finish();
  QApplication::processEvents();
  ASSERT_TRUE(pressed);
  EXPECT_EQ(boxes_.back().text, "Are you sure to stop the running process?");
  EXPECT_EQ(View()->RowData(0), kRowRepaired);
  EXPECT_EQ(View()->RowData(1), kRowNotRepaired) << "the file in hand was cut short: stopped";
  EXPECT_EQ(View()->FileList()->Row(1)->data(0, CTarvosListCtrl::kImageRole).toInt(),
            kImageNotRepaired);
  const QString log = View()->Log()->toPlainText();
  EXPECT_LT(log.indexOf(b + " file is open...."),
            log.indexOf(b + " file is not extracting as process has been stop by the user.... "));
  EXPECT_GE(log.indexOf(b + " file is open...."), 0);
  EXPECT_EQ(View()->RowData(2), kRowNotRepaired);
  EXPECT_EQ(View()->FileList()->Row(2)->data(0, CTarvosListCtrl::kImageRole).toInt(),
            kImageNotRepaired);
  EXPECT_TRUE(View()->Log()->toPlainText().contains(
      c + " file is not extracting as process has been stop by the user.... "));
}

// Exit confirmed while a stopped job still extracts its file: the file stops at its next part,
// and while the window waits for it, it shows why (wait cursor, instruction and status text).
TEST_F(MainViewTest, ExitDuringAStoppedJobStopsTheFileInHandAndSaysSo) {
  View()->SetSalvageMode(SalvageMode::Plain);
  ZipBuilder many;
  for (int i = 0; i < 5000; ++i)
    many.Add("ppt/slides/slide" + std::to_string(i) + ".xml", std::string(500, 's'));
  const std::string big = inputs_ / "big.zizo";
  WriteFile(big, many.LocalPart());
  const QString b = QString::fromStdString(big);
  selections_.push_back({Package("a.zizo"), b});
  Click(View()->Button(Control::SelectButton));
  bool closed = false, sampled = false;
  QString instruction;
  Qt::CursorShape cursor = Qt::ArrowCursor;
  QObject::connect(View()->Log()->document(), &QTextDocument::contentsChanged, [&] {
    if (sampled || closed || !View()->Log()->toPlainText().contains(b + " file is closed...."))
      return;
    Click(View()->Button(Control::StopButton));  // answered Yes through the seam
    // Exit once the worker has gone on to extract the file, as a user's click would come.
    QTimer::singleShot(0, View(), [&] {
      QTimer::singleShot(0, View(), [&] {
        sampled = true;
        instruction = View()->Instruction()->toPlainText();
        if (QApplication::overrideCursor())
          cursor = QApplication::overrideCursor()->shape();
      });
      closed = View()->ConfirmClose();
    });
  });
  Click(View()->Button(Control::RepairButton));
  Finish();
  QApplication::processEvents();
  ASSERT_TRUE(closed);
  ASSERT_TRUE(sampled) << "the window waited for the file in hand";
  EXPECT_EQ(instruction, QString::fromUtf8(kClosingText));
  EXPECT_EQ(cursor, Qt::WaitCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is restored";
  EXPECT_EQ(View()->RowData(1), kRowNotRepaired) << "the file in hand was stopped";
  EXPECT_TRUE(View()->Log()->toPlainText().contains(
      b + " file is not extracting as process has been stop by the user.... "));
  EXPECT_FALSE(fs::exists(Root()));
}

TEST_F(MainViewTest, ClickingRowsPreviewsTheirPictures) {
  const QString a = Package("a.zizo"), plain = Package("plain.zizo", false);
  selections_.push_back({a, plain});
  Click(View()->Button(Control::SelectButton));
  Click(View()->Button(Control::RepairButton));
  Finish();
  QApplication::processEvents();
  auto click_row = [&](int row) {
    QTreeWidget* list = View()->FileList();
    QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  };
  click_row(1);
  EXPECT_EQ(View()->Preview()->State(), 4) << "no picture in that package";
  click_row(0);
  EXPECT_EQ(View()->Preview()->State(), 6);
  EXPECT_TRUE(View()->Preview()->HasPicture()) << "the first picture of the walk is shown";
}

TEST_F(MainViewTest, BrowseAndSaveWithMedia) {
  const QString a = Package("a.zizo");
  selections_.push_back({a});
  Click(View()->Button(Control::SelectButton));
  Click(View()->Button(Control::RepairButton));
  Finish();
  TempDir out;
  folder_choice_ = QString::fromStdString(out.path().string());
  Click(View()->Button(Control::BrowseButton));
  EXPECT_EQ(View()->ControlText(Control::DestinationEdit), out.path().string());
  Click(View()->Button(Control::SaveButton));
  Finish();
  QApplication::processEvents();
  EXPECT_TRUE(fs::exists(out / "VORNEX_a.zizo"));
  EXPECT_TRUE(fs::exists(out / "a.zizo_MediaContent/image1.png"));
  EXPECT_EQ(View()->Instruction()->toPlainText(),
            "Saving of .zizo file(s) completed....\n Click exit to end the application or \nSelect "
            "new .zizo file(s) to repair....");
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(boxes_.back().owned) << "the completion message belongs to the view";
  EXPECT_TRUE(boxes_.back().text.startsWith("File(s) saving process has been completed."));
  ExpectEnabled({Control::SaveButton, Control::SelectButton}, {});
  EXPECT_EQ(frame_.Flag().load(), 0);
}

// A keyboard user presses each focused button with Enter (or the keypad's Enter), as with
// Space: select, repair, choose a folder, save; a withdrawn button takes no key.
TEST_F(MainViewTest, EnterPressesTheFocusedButton) {
  auto press = [&](Control control, Qt::Key key = Qt::Key_Return) {
    QPushButton* button = View()->Button(control);
    button->setFocus();
    QTest::keyClick(button, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
  };
  // The press shows before it acts, as a click of Space does.
  auto waits_for = [](const std::function<bool()>& done) { return QTest::qWaitFor(done, 3000); };
  ASSERT_FALSE(View()->Button(Control::RepairButton)->isEnabled());
  press(Control::RepairButton);
  QTest::qWait(300);
  EXPECT_EQ(frame_.Flag().load(), 0) << "a withdrawn button takes no key";
  const QString a = Package("a.zizo");
  selections_.push_back({a});
  press(Control::SelectButton);
  ASSERT_TRUE(waits_for([&] { return selections_.empty(); }));
  ASSERT_EQ(View()->RowCount(), 1);
  press(Control::RepairButton, Qt::Key_Enter);
  ASSERT_TRUE(waits_for([&] { return View()->RowData(0) == kRowRepaired; }));
  Finish();
  QApplication::processEvents();
  TempDir out;
  folder_choice_ = QString::fromStdString(out.path().string());
  press(Control::BrowseButton);
  ASSERT_TRUE(waits_for(
      [&] { return View()->ControlText(Control::DestinationEdit) == out.path().string(); }));
  press(Control::SaveButton);
  ASSERT_TRUE(waits_for([&] { return fs::exists(out / "VORNEX_a.zizo"); }));
  Finish();
  QApplication::processEvents();
}

TEST_F(MainViewTest, RemovingRowsDeletesTheirFoldersAndEmptiesTheView) {
  const QString a = Package("a.zizo"), b = Package("b.zizo");
  selections_.push_back({a, b});
  Click(View()->Button(Control::SelectButton));
  Click(View()->Button(Control::RepairButton));
  Finish();
  const std::string folder_a = View()->RowWorkFolder(0), folder_b = View()->RowWorkFolder(1);
  ASSERT_TRUE(fs::is_directory(folder_a));
  View()->FileList()->topLevelItem(0)->setSelected(true);
  Click(View()->Button(Control::RemoveButton));
  EXPECT_FALSE(fs::exists(folder_a));
  EXPECT_TRUE(fs::exists(folder_b)) << "the other row keeps its own folder";
  EXPECT_EQ(View()->RowWorkFolder(0), folder_b);
  EXPECT_EQ(View()->Preview()->State(), 3);

  View()->FileList()->topLevelItem(0)->setSelected(true);
  Click(View()->Button(Control::RemoveButton));
  EXPECT_FALSE(fs::exists(Root()));
  EXPECT_EQ(View()->Preview()->State(), 0);
  EXPECT_EQ(View()->Log()->toPlainText(),
            "Click Select files to select .zizo file(s) to repair....");
  ExpectEnabled({Control::SelectButton},
                {Control::RepairButton, Control::RemoveButton, Control::SaveButton,
                 Control::BrowseButton, Control::DestinationEdit, Control::ExtractMediaCheck});

  Click(View()->Button(Control::RemoveButton));  // disabled: nothing happens
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(MainViewTest, DuplicateSelectionIsRefusedByName) {
  const QString a = Package("a.zizo");
  selections_.push_back({a});
  selections_.push_back({a.toUpper() == a ? a : QString(a).replace("a.zizo", "A.ZIZO")});
  Click(View()->Button(Control::SelectButton));
  Click(View()->Button(Control::SelectButton));
  EXPECT_EQ(View()->FileList()->RowCount(), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, QString(a).replace("a.zizo", "A.ZIZO") + "already exist in the list.");
  EXPECT_EQ(boxes_[0].style, 0x40u);
  EXPECT_TRUE(boxes_[0].owned) << "a command's box belongs to the window";
}

// A box the worker shows has no owner, so that it leaves the window usable.
// A file that vanished after it was listed gets the red cross and a red line with the system's
// reason; no box stops the job, and the files after it are repaired.
TEST_F(MainViewTest, VanishedFileGetsItsRedCrossAndTheBatchGoesOn) {
  const QString gone = Package("gone.zizo"), b = Package("b.zizo");
  selections_.push_back({gone, b});
  Click(View()->Button(Control::SelectButton));
  fs::remove(gone.toStdString());
  Click(View()->Button(Control::RepairButton));
  Finish();
  QApplication::processEvents();
  EXPECT_TRUE(boxes_.empty()) << "no box stops the batch";
  EXPECT_EQ(View()->FileList()->Row(0)->data(0, CTarvosListCtrl::kImageRole).toInt(),
            kImageNotRepaired);
  EXPECT_EQ(View()->RowData(1), kRowRepaired) << "the next file is repaired";
  bool said = false;
  for (auto& [text, colour] : LogRuns()) {
    said = said || (colour == QColor(0xFF, 0, 0) &&
                    text.contains(gone + QStringLiteral(" could not be opened: No such file or "
                                                        "directory; it is not repaired....")));
  }
  EXPECT_TRUE(said) << View()->Log()->toPlainText().toStdString();
}

// A drop adds the presentations it names and those of a dropped folder, each once, and is taken
// as a copy: a file manager told "move" would delete the originals.
TEST_F(MainViewTest, DropOfFilesAndAFolderAddsEachPresentationOnce) {
  const fs::path folder = inputs_ / "decks";
  fs::create_directories(folder / "inner.zizo");  // a folder named like a file
  for (const char* name :
       {"b.pptx", "a.ZIZO", "c.potx", "d.ppsx", "e.pptm", "notes.txt", "old.zizo.bak"})
    WriteFile(folder / name, "x");
  const QString one = Package("one.zizo");
  const QString folder_path = QString::fromStdString(folder.string());
  View()->AddDroppedFiles({one, folder_path, QStringLiteral(" ") + one + QStringLiteral(" "),
                           folder_path + QStringLiteral("/inner.zizo"),
                           QString::fromStdString((inputs_ / "gone.zizo"))});
  QStringList rows;
  for (int row = 0; row < View()->RowCount(); ++row)
    rows << QString::fromStdString(View()->RowText(row));
  EXPECT_EQ(rows, (QStringList{one, folder_path + "/a.ZIZO", folder_path + "/b.pptx",
                               folder_path + "/c.potx", folder_path + "/d.ppsx",
                               folder_path + "/e.pptm"}));
  ExpectEnabled({Control::RepairButton, Control::RemoveButton}, {});
  View()->AddDroppedFiles({folder_path});
  EXPECT_EQ(View()->RowCount(), 6) << "nothing twice";

  // A real drop event: proposed as a move, taken as a copy.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Package("two.zizo").toStdString()))});
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                  Qt::NoModifier);
  drop.setDropAction(Qt::MoveAction);
  // Given to the view as a drag from another program would give it (no drag of this one runs,
  // so the application would not route it).
  static_cast<QObject*>(View())->event(&drop);
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  EXPECT_EQ(View()->RowCount(), 7);
}

TEST_F(MainViewTest, CloseIsRefusedWhileRunningAndAsksOtherwise) {
  frame_.Flag().store(1);
  EXPECT_FALSE(View()->ConfirmClose());
  EXPECT_EQ(boxes_.back().text, "Please stop the running process before closing the application.");
  frame_.Flag().store(0);
  answers_.push_back(7);
  EXPECT_FALSE(View()->ConfirmClose());
  EXPECT_EQ(boxes_.back().text, "Do you really want to exit?");
  EXPECT_EQ(boxes_.back().style, 0x24u);
  EXPECT_TRUE(boxes_.back().owned) << "centred on the window, not the screen";
  answers_.push_back(6);
  EXPECT_TRUE(View()->ConfirmClose());
}

TEST_F(MainViewTest, LayoutFollowsTheTableAtEverySize) {
  for (QSize size : {QSize(1024, 700), QSize(1400, 900)}) {
    frame_.resize(size.width() + 0, size.height() + 40);
    QApplication::processEvents();
    const int w = View()->width(), h = View()->height(), m = h / 2;
    EXPECT_EQ(View()->Button(Control::SelectButton)->geometry(), QRect(10, 80, 100, 28));
    EXPECT_EQ(View()->Button(Control::RemoveButton)->geometry(), QRect(115, 80, 100, 28));
    EXPECT_EQ(View()->Button(Control::RepairButton)->geometry(), QRect(220, 80, 100, 28));
    EXPECT_EQ(View()->PreviewLabel()->geometry(), QRect(w - 210, 95, 90, 16));
    EXPECT_EQ(View()->FileList()->geometry(), QRect(10, 113, w - 230, m - 88));
    EXPECT_EQ(View()->Preview()->geometry(), QRect(w - 210, 113, 200, m - 88));
    EXPECT_EQ(View()->DestinationLabel()->geometry(), QRect(10, m + 30, 290, 26));
    EXPECT_EQ(View()->Destination()->geometry(), QRect(305, m + 32, w - 585, 22));
    EXPECT_EQ(View()->Button(Control::BrowseButton)->geometry(), QRect(w - 275, m + 30, 50, 26));
    EXPECT_EQ(View()->Button(Control::SaveButton)->geometry(), QRect(w - 220, m + 30, 70, 26));
    EXPECT_EQ(View()->ExtractMedia()->geometry(), QRect(w - 145, m + 30, 135, 26));
    EXPECT_EQ(View()->Button(Control::StopButton)->geometry(), QRect(w - 130, h - 40, 60, 30));
    EXPECT_EQ(View()->ExitButton()->geometry(), QRect(w - 65, h - 40, 55, 30));
    EXPECT_EQ(View()->Instruction()->geometry(), QRect(75, h - 50, 310, 45));
    EXPECT_EQ(View()->Log()->geometry(), QRect(10, m + 61, w - 20, h - 70 - (m + 61)));
  }
  View()->ShowProgressRows(true, true);
  const int w = View()->width(), h = View()->height(), m = h / 2;
  EXPECT_EQ(View()->Log()->geometry(), QRect(10, m + 61, w - 20, h - 105 - (m + 61)));
  EXPECT_EQ(View()->BarLabel(ProgressBar::File)->geometry(), QRect(10, h - 100, 150, 18));
  EXPECT_EQ(View()->Bar(ProgressBar::File)->geometry(), QRect(165, h - 100, w - 175, 13));
  EXPECT_EQ(View()->Bar(ProgressBar::Total)->geometry(), QRect(165, h - 77, w - 175, 13));
  View()->ShowProgressRows(false, true);
  EXPECT_EQ(View()->Log()->geometry(), QRect(10, m + 61, w - 20, h - 90 - (m + 61)));
  EXPECT_EQ(View()->Bar(ProgressBar::Total)->geometry(), QRect(165, h - 85, w - 175, 13));
}

TEST_F(MainViewTest, HoveringPutsTextsInTheStatusBar) {
  QTest::mouseMove(View()->Button(Control::SelectButton), QPoint(20, 10));
  EXPECT_EQ(frame_.StatusPaneText(), "Select files");
  QTest::mouseMove(View()->DestinationLabel(), QPoint(5, 5));
  EXPECT_EQ(frame_.StatusPaneText(), "Please select location to save repaired file(s):");
  const QString one = Package("one.zizo");
  View()->AddDroppedFiles({one});
  QTreeWidget* list = View()->FileList();
  QTest::mouseMove(list->viewport(), list->visualItemRect(list->topLevelItem(0)).center());
  EXPECT_EQ(frame_.StatusPaneText(), one);
  // The log's text box takes its moves on its viewport; the start of the log shows.
  View()->SetLogText(std::string(300, 'L'));
  QTest::mouseMove(View()->Log()->viewport(), QPoint(30, 10));
  EXPECT_EQ(frame_.StatusPaneText(), QString(259, 'L'));
  // Over a log of many lines, its start on one line: the status bar never grows.
  std::string lines;
  for (int i = 0; i < 2000; ++i)
    lines += "line " + std::to_string(i) + "\r\n";
  View()->SetLogText(lines);
  QTest::mouseMove(View()->Log()->viewport(), QPoint(40, 12));
  EXPECT_EQ(frame_.StatusPaneText(),
            View()->Log()->toPlainText().left(259).replace(QLatin1Char('\n'), QLatin1Char(' ')));
  EXPECT_TRUE(frame_.StatusPaneText().startsWith("line 0 line 1 line 2 "));
  const int one_line = frame_.StatusPaneHeight();
  EXPECT_LE(one_line, 2 * QFontMetrics(frame_.font()).height());
}

TEST_F(MainViewTest, LeftOverWorkRootIsRemovedAtStart) {
  fs::create_directories(Root() + "/old.zizo0/ppt");
  WriteFile(Root() + "/old.zizo0/ppt/x.xml", "from an earlier run");
  CMainFrame second(Seams(), Root());
  EXPECT_FALSE(fs::exists(Root()));
  EXPECT_EQ(second.View()->Preview()->State(), 6) << "blank when a work root was removed";
}

TEST_F(MainViewTest, SelectingAfterARepairStartsAFreshList) {
  const QString a = Package("a.zizo"), b = Package("b.zizo");
  selections_.push_back({a});
  selections_.push_back({b});
  Click(View()->Button(Control::SelectButton));
  Click(View()->Button(Control::RepairButton));
  Finish();
  ASSERT_TRUE(fs::exists(Root()));
  Click(View()->Button(Control::SelectButton));
  EXPECT_EQ(View()->FileList()->RowCount(), 1);
  EXPECT_EQ(View()->RowText(0), b.toStdString());
  EXPECT_FALSE(fs::exists(Root()));
  // The save group is kept.
  ExpectEnabled({Control::SaveButton, Control::BrowseButton, Control::RepairButton}, {});
  selections_.push_back({});  // a cancelled dialog changes nothing
  Click(View()->Button(Control::SelectButton));
  EXPECT_EQ(View()->FileList()->RowCount(), 1);
}

// Deleting the last run's work folders takes as long as it takes, but never the window with
// it: events keep coming every few milliseconds, the wait cursor and a word in the status bar
// show, and a click made meanwhile is dropped rather than acted on afterwards.
TEST_F(MainViewTest, WindowAnswersWhileOldWorkFoldersAreDeleted) {
  const QString a = Package("a.zizo"), b = Package("b.zizo");
  RepairAlone(a);
  ASSERT_TRUE(fs::exists(Root()));
  before_deleting_ = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); };
  const QStringList& said = RecordStatusTexts();
  QElapsedTimer clock;
  qint64 last = 0, longest = 0;
  int slow = 0;  // gaps of 100 ms or more
  int ticks = 0;
  bool waiting_cursor = false;
  bool closed = true;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longest = std::max(longest, now - last);
    slow += now - last >= 100;
    last = now;
    ++ticks;
    waiting_cursor = waiting_cursor || (QApplication::overrideCursor() &&
                                        QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    if (ticks == 20) {
      Click(View()->Button(Control::RemoveButton));  // meant for the list being replaced
    }
    if (ticks == 30) {
      closed = frame_.close();  // a close meanwhile is refused, without a question
    }
    if (ticks == 40) {
      QDir().mkpath(QStringLiteral(ZIZO_SCREENSHOT_DIR));
      frame_.grab().save(QStringLiteral(ZIZO_SCREENSHOT_DIR) + QStringLiteral("/deleting.png"));
    }
  });
  tick.start(10);
  clock.start();
  selections_.push_back({b});
  Click(View()->Button(Control::SelectButton));
  tick.stop();
  EXPECT_GE(clock.elapsed(), 1500) << "the deletion took its time";
  EXPECT_GT(ticks, 50);
  // On an idle machine no gap reaches 100 ms; a machine busy with other tests may hold this
  // process back once or twice, never for the deletion's length.
  EXPECT_LE(slow, 2) << "events waited 100 ms or more " << slow << " times";
  EXPECT_LT(longest, 500) << "no event waited for the deletion";
  EXPECT_TRUE(waiting_cursor);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(frame_.isVisible());
  // The one box is the question before the unsaved repair goes; no exit question was asked.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(boxes_[0].text.startsWith(QStringLiteral("1 repaired file has not been saved.")));
  EXPECT_TRUE(said.contains(QStringLiteral("Deleting temporary files....")));
  EXPECT_FALSE(fs::exists(Root()));
  ASSERT_EQ(View()->FileList()->RowCount(), 1) << "the click on Remove was not acted on";
  EXPECT_EQ(View()->RowText(0), b.toStdString());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A deletion that fails is said in the status bar; the window goes on.
TEST_F(MainViewTest, DeletionThatFailsIsSaidInTheStatusBar) {
  const QString a = Package("a.zizo"), b = Package("b.zizo");
  RepairAlone(a);
  before_deleting_ = [] { throw std::runtime_error("the disk went away"); };
  const QStringList& said = RecordStatusTexts();
  selections_.push_back({b});
  Click(View()->Button(Control::SelectButton));
  ASSERT_FALSE(said.isEmpty());
  EXPECT_EQ(said.back(), "Temporary files could not all be deleted: the disk went away");
  EXPECT_EQ(View()->RowText(0), b.toStdString());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainViewTest, LogKeepsTheNewestLineInView) {
  for (int i = 0; i < 200; ++i)
    View()->AppendLog("line " + std::to_string(i) + "\r\n", kBlack);
  QApplication::processEvents();
  QScrollBar* bar = View()->Log()->verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(MainViewTest, KeyboardMovesRequestPreviews) {
  const QString a = Package("a.zizo"), plain = Package("plain.zizo", false);
  selections_.push_back({a, plain});
  Click(View()->Button(Control::SelectButton));
  Click(View()->Button(Control::RepairButton));
  Finish();
  QTreeWidget* list = View()->FileList();
  list->setCurrentItem(list->topLevelItem(0));
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(View()->Preview()->State(), 4) << "row 1 has no picture";
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(View()->Preview()->State(), 6);
}

// The key-up of the Enter that closed a dialog, Ctrl alone and shortcuts reach the list too;
// with no row selected they must not preview its focus row.
TEST_F(MainViewTest, KeysThatDoNotMoveTheSelectionDoNotPreview) {
  const QString a = Package("a.zizo");
  selections_.push_back({a});
  Click(View()->Button(Control::SelectButton));
  Click(View()->Button(Control::RepairButton));
  Finish();
  QTreeWidget* list = View()->FileList();
  list->clearSelection();
  list->setCurrentItem(list->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
  list->setFocus();
  const int state = View()->Preview()->State();
  const QString log = View()->Log()->toPlainText();
  QTest::keyRelease(list, Qt::Key_Return);
  QTest::keyClick(list, Qt::Key_Control);
  for (Qt::Key key : {Qt::Key_O, Qt::Key_N, Qt::Key_S})
    QTest::keyClick(list, key, Qt::ControlModifier);
  EXPECT_EQ(View()->Preview()->State(), state);
  EXPECT_EQ(View()->Log()->toPlainText(), log) << "no preview notice was logged";
}

// At any width the rows' white bands reach the right edge, and the background picture is one
// bitmap of the list's size (shown once, not tiled).
TEST_F(MainViewTest, WideListHasFullWidthRowsAndOneBackgroundPicture) {
  selections_.push_back({Package("a.zizo")});
  Click(View()->Button(Control::SelectButton));
  frame_.resize(2560, 900);
  QApplication::processEvents();
  QTreeWidget* list = View()->FileList();
  QWidget* viewport = list->viewport();
  ASSERT_GT(viewport->width(), 2000);
  const QImage picture = viewport->grab().toImage();
  const QRect row = list->visualItemRect(list->topLevelItem(0));
  EXPECT_EQ(picture.pixelColor(viewport->width() - 3, row.center().y()), QColor(Qt::white));
  const QImage background = list->palette().brush(QPalette::Base).textureImage();
  EXPECT_EQ(background.size(), viewport->size());
}

// The picture buttons keep picture and caption inside their frames, whole.
TEST_F(MainViewTest, PictureButtonsKeepTheirCaptionsInsideTheFrame) {
  for (Control control : {Control::SelectButton, Control::RemoveButton, Control::RepairButton,
                          Control::BrowseButton, Control::SaveButton, Control::StopButton}) {
    auto* button = qobject_cast<CImageButton*>(View()->Button(control));
    ASSERT_NE(button, nullptr);
    const CImageButton::Content content = button->Layout();
    SCOPED_TRACE(button->text().toStdString());
    EXPECT_GE(content.picture.left(), CImageButton::kMargin);
    EXPECT_EQ(content.text, button->text()) << "not shortened";
    EXPECT_LE(content.caption.left() + QFontMetrics(content.font).horizontalAdvance(content.text),
              button->width() - CImageButton::kMargin);
  }
}

TEST_F(MainViewTest, SaveWithoutMediaCopiesNoPictures) {
  const QString a = Package("a.zizo");
  selections_.push_back({a});
  Click(View()->Button(Control::SelectButton));
  Click(View()->Button(Control::RepairButton));
  Finish();
  TempDir out;
  View()->Destination()->SetText(QString::fromStdString(out.path().string()));
  View()->ExtractMedia()->setChecked(false);
  Click(View()->Button(Control::SaveButton));
  Finish();
  QApplication::processEvents();
  EXPECT_TRUE(fs::exists(out / "VORNEX_a.zizo"));
  EXPECT_FALSE(fs::exists(out / "a.zizo_MediaContent"));
  EXPECT_FALSE(View()->Log()->toPlainText().contains("Media"));
}

// Renders the window in its main states for people to look at (build/screenshots).
TEST_F(MainViewTest, ScreenshotsOfTheMainStates) {
  const QString folder = QStringLiteral(ZIZO_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  frame_.resize(1024, 720);
  QApplication::processEvents();
  ASSERT_TRUE(frame_.grab().save(folder + "/empty.png"));

  // Enough files that the bars have something to show mid-job.
  QStringList files;
  for (int i = 1; i <= 6; ++i)
    files << Package("deck" + std::to_string(i) + ".zizo");
  files << Package("notes.zizo", false);
  selections_.push_back(files);
  Click(View()->Button(Control::SelectButton));
  bool shot = false;
  QObject::connect(View()->Log()->document(), &QTextDocument::contentsChanged, [&] {
    if (!shot && View()->Log()->toPlainText().contains(files[4] + " file is closed....")) {
      shot = true;
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      frame_.grab().save(folder + "/repairing.png");
    }
  });
  Click(View()->Button(Control::RepairButton));
  Finish();
  QApplication::processEvents();
  EXPECT_TRUE(shot);
  QTreeWidget* list = View()->FileList();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->topLevelItem(0)).center());
  ASSERT_TRUE(frame_.grab().save(folder + "/repaired.png"));
  std::cout << "[ screens  ] " << folder.toStdString() << "/{empty,repairing,repaired}.png\n";
}

}  // namespace
}  // namespace zizo::testing

namespace zizo::testing {
namespace {

// A part the machine could not write shows in red with the reason, the reason comes once in a
// box, and the row is not shown with the green tick.
TEST_F(MainViewTest, PartLostToTheMachineIsRedBoxedOnceAndNotGreen) {
  ZipBuilder zip;
  zip.Add("ppt/slides/slide1.xml", "<p:sld xmlns:p=\"urn:p\"/>")
      .Add("ppt/media/image1.png", std::string(80000, 'p'), Method::Stored);
  WriteFile(inputs_ / "big.zizo", zip.LocalPart());
  const QString input = QString::fromStdString(inputs_ / "big.zizo");
  selections_.push_back({input});
  Click(View()->Button(Control::SelectButton));
  {
    FileSizeLimit limit(40000);
    Click(View()->Button(Control::RepairButton));
    Finish();
  }
  QApplication::processEvents();
  const QColor red(0xFF, 0, 0);
  std::vector<QString> reds;
  for (auto& [text, colour] : LogRuns()) {
    if (colour == red)
      reds.push_back(text);
  }
  EXPECT_EQ(reds, (std::vector<QString>{
                      input + " part ppt\\media\\image1.png could not be written: File too "
                              "large....\n",
                      input + " repaired with missing parts....\n"}));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text,
            input + ": part ppt\\media\\image1.png could not be written: File too large");
  EXPECT_EQ(boxes_[0].style, 0x40u);
  EXPECT_EQ(View()->FileList()->Row(0)->data(0, CTarvosListCtrl::kImageRole).toInt(),
            kImageRepairedWithLosses);
  EXPECT_EQ(View()->RowData(0), kRowRepaired);
}

}  // namespace
}  // namespace zizo::testing

namespace zizo::testing {
namespace {

// Deep salvage of a deck that lost parts: each is named in red, the red line after the summary
// says what the damage cost, the verdict stays green, and the row takes the amber image, not
// the green tick. Rendered for people to look at (build/screenshots/repaired-with-losses.png).
TEST_F(MainViewTest, RepairWithLossesIsSaidInRedAndTheRowIsAmber) {
  View()->SetSalvageMode(SalvageMode::Deep);
  ZipBuilder deck = BuildDeckPackage(3, 6);
  deck.Add("ppt/media/image1.png", Incompressible(30000, 7));
  std::string bytes = deck.LocalPart();
  for (const auto& e : deck.Entries()) {
    if (e.name == "ppt/slides/slide2.xml" || e.name == "ppt/media/image1.png")
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(e.data_offset + e.data_size / 2), 64,
                  '\0');
  }
  const std::string path = inputs_ / "damaged.zizo";
  WriteFile(path, bytes);
  const QString input = QString::fromStdString(path);
  selections_.push_back({input});
  Click(View()->Button(Control::SelectButton));
  Click(View()->Button(Control::RepairButton));
  Finish();
  QApplication::processEvents();

  std::vector<QString> reds;
  for (auto& [text, colour] : LogRuns()) {
    if (colour == QColor(0xFF, 0, 0))
      reds.push_back(text);
  }
  auto said = [&](const QString& start) {
    return std::any_of(reds.begin(), reds.end(),
                       [&](const QString& red) { return red.startsWith(input + start); });
  };
  EXPECT_TRUE(said(" part ppt/slides/slide2.xml is damaged and was recovered in part ("));
  EXPECT_TRUE(said(" part ppt/media/image1.png "));
  EXPECT_TRUE(said(" lost to the damage: "));
  EXPECT_TRUE(View()->Log()->toPlainText().contains(input + "  Repaired...."));
  EXPECT_EQ(View()->FileList()->Row(0)->data(0, CTarvosListCtrl::kImageRole).toInt(),
            kImageRepairedWithLosses);
  EXPECT_EQ(View()->RowData(0), kRowRepaired);

  // One block for the file: its name as a heading, the outcome in words, and the part-level
  // lines folded behind a "details" line that a click opens.
  QTextDocument* log = View()->Log()->document();
  const std::vector<int> toggles = View()->LogBlocks()->Toggles();
  ASSERT_EQ(toggles.size(), 1u);
  const int toggle = toggles[0];
  EXPECT_TRUE(log->findBlockByNumber(toggle).text().contains(QStringLiteral("Show the details")));
  QTextBlock heading = log->findBlockByNumber(toggle);
  while (heading.isValid() && heading.text() != input)
    heading = heading.previous();
  ASSERT_TRUE(heading.isValid()) << "the file's name heads its block";
  EXPECT_EQ(heading.next().text(),
            QStringLiteral("    Of 3 slides, 2 came back whole and 1 in part."))
      << heading.next().text().toStdString();
  const QTextBlock detail = log->findBlockByNumber(toggle + 1);
  EXPECT_FALSE(detail.isVisible()) << detail.text().toStdString();
  EXPECT_FALSE(View()->Log()->toPlainText().contains(QStringLiteral("zizo-repair")))
      << "the window never sends its user to the command-line tool";
  QTextCursor at_toggle(log->findBlockByNumber(toggle));
  at_toggle.movePosition(QTextCursor::EndOfBlock);
  View()->Log()->setTextCursor(at_toggle);
  View()->Log()->ensureCursorVisible();
  const QRect line = View()->Log()->cursorRect(at_toggle).adjusted(-20, 0, -20, 0);
  QTest::mouseClick(View()->Log()->viewport(), Qt::LeftButton, {}, line.center());
  EXPECT_TRUE(log->findBlockByNumber(toggle + 1).isVisible()) << "a click opens the details";
  EXPECT_TRUE(log->findBlockByNumber(toggle).text().contains(QStringLiteral("Hide the details")));
  EXPECT_TRUE(View()->LogBlocks()->Toggle(toggle));
  EXPECT_FALSE(log->findBlockByNumber(toggle + 1).isVisible());

  const QString folder = QStringLiteral(ZIZO_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  frame_.resize(1024, 720);
  QApplication::processEvents();
  ASSERT_TRUE(frame_.grab().save(folder + "/repaired-with-losses.png"));
  std::cout << "[ screens  ] " << folder.toStdString() << "/repaired-with-losses.png\n";
}

// Repairs that were not saved are never discarded without a word: a new selection asks first
// (No keeps them and adds the files chosen), and the exit question says they will be lost.
TEST_F(MainViewTest, UnsavedRepairsAreNotDiscardedWithoutAsking) {
  const QString a = Package("a.zizo"), b = Package("b.zizo"), c = Package("c.zizo");
  RepairAlone(a);
  answers_.push_back(kAnswerNo);
  selections_.push_back({b});
  Click(View()->Button(Control::SelectButton));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text,
            "1 repaired file has not been saved. Start a new list and discard the repairs? (No "
            "keeps them, and adds the files chosen to the list.)");
  ASSERT_EQ(View()->RowCount(), 2) << "kept, with the new file beside it";
  EXPECT_EQ(View()->RowData(0), kRowRepaired);
  EXPECT_TRUE(fs::exists(View()->RowWorkFolder(0))) << "its repair is still there";

  answers_.push_back(kAnswerNo);
  frame_.close();
  EXPECT_EQ(boxes_.back().text,
            "1 repaired file has not been saved, and will be lost. Do you really want to exit?");
  EXPECT_TRUE(frame_.isVisible());

  // Saved: the next selection asks nothing and starts afresh.
  TempDir out;
  folder_choice_ = QString::fromStdString(out.path().string());
  Click(View()->Button(Control::BrowseButton));
  Click(View()->Button(Control::SaveButton));
  Finish();
  QApplication::processEvents();
  const size_t boxes = boxes_.size();
  selections_.push_back({c});
  Click(View()->Button(Control::SelectButton));
  EXPECT_EQ(boxes_.size(), boxes) << "nothing unsaved: no question";
  EXPECT_EQ(View()->RowCount(), 1);
}

}  // namespace
}  // namespace zizo::testing
