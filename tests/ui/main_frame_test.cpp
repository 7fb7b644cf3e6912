// The application frame: commands and their enabling, accelerators, shutdown, settings, help,
// web links, About box, hyperlinks and splash, and the files named when the program starts.
#include "app/main_frame.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <deque>
#include <filesystem>
#include <iostream>

#include "app/about_dlg.h"
#include "app/app_settings.h"
#include "app/file_hand_off.h"
#include "app/splash_screen.h"
#include "platform/single_instance.h"
#include "support/files.h"
#include "support/sample_package.h"
#include "support/zip_builder.h"
#include "support/zip_reader.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// Fixture that builds a real CMainFrame and routes its file dialogs, message boxes, URL opening,
// About box and help folder through lambdas. The lambdas record into the fields below, so a test
// can queue selections and answers beforehand and check afterwards what the frame asked for.
class MainFrameTest : public ::testing::Test {
 protected:
  // The settings path is set before the frame is built, because a new frame takes stored choices
  // such as deep salvage when it is constructed, as the deep salvage test shows when it rebuilds
  // the frame.
  MainFrameTest() {
    // Settings in IniFormat and UserScope then go under settings_, so each test starts from its
    // own empty settings folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(settings_.path().string()));
    // The work root is ptmTmp inside tmp_. ClosingRules checks that a confirmed close removes this
    // folder.
    frame_ =
        std::make_unique<CMainFrame>(Seams(), (tmp_.path() / "ptmTmp").string(), MakeFrameSeams());
    frame_->resize(1024, 768);
    // The frame is shown and pending events are run so that layout and focus are settled first.
    // HelpWebPageAndLogo checks the logo's geometry against the frame's width.
    frame_->show();
    QApplication::processEvents();
  }

  // Each call to open_files counts as one dialog in dialogs_, even when it hands back nothing.
  // pick_folder always returns an empty path. pick_log_file returns whatever save_log_to_ holds at
  // the moment of the call.
  UiSeams Seams() {
    UiSeams seams;
    seams.open_files = [this](QWidget*) {
      ++dialogs_;
      // Queued selections are used in order, one per dialog. For example, with {a} queued the
      // first dialog returns {a} and a second returns an empty list.
      QStringList next = selections_.empty() ? QStringList() : selections_.front();
      if (!selections_.empty())
        selections_.pop_front();
      return next;
    };
    seams.pick_folder = [](QWidget*) { return QString(); };
    seams.pick_log_file = [this](QWidget*) { return save_log_to_; };
    // Every box's text is recorded in boxes_. The answer is taken from answers_ when one is
    // queued, so ClosingRules can choose between 7 and 6 for each close.
    seams.message_box = [this](QWidget*, const QString& text, uint32_t style) {
      boxes_.push_back(text);
      // With no answer queued, style 0x24 answers 6 and every other style answers 1.
      int answer = style == 0x24 ? 6 : 1;
      if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
      }
      return answer;
    };
    return seams;
  }
  // open_url records the URL and reports success. show_about only counts calls. The help folder is
  // help_, which starts empty, so the first Help finds no file.
  zizo::FrameSeams MakeFrameSeams() {
    zizo::FrameSeams seams;
    seams.open_url = [this](const QUrl& url) {
      opened_.push_back(url);
      return true;
    };
    seams.show_about = [this](QWidget*) { ++abouts_; };
    seams.help_folder = QString::fromStdString(help_.path().string());
    return seams;
  }
  // Writes a zip with a single ppt/presentation.xml entry to inputs_/name, using only the
  // builder's local part. The return value is the file's full path.
  QString Package(const std::string& name) {
    ZipBuilder zip;
    zip.Add("ppt/presentation.xml", "<p/>");
    WriteFile(inputs_ / name, zip.LocalPart());
    return QString::fromStdString(inputs_ / name);
  }
  CTarvosMSOfficeZIzoProjView* View() { return frame_->View(); }
  // Ctrl+key is sent to the file list, so the accelerators are tested while focus sits in the view
  // and not on the frame.
  void Ctrl(Qt::Key key) { QTest::keyClick(View()->FileList(), key, Qt::ControlModifier); }

  TempDir settings_;
  TempDir tmp_;
  // Takes tmp_'s path, so it must be declared after tmp_; members are built in the order they are
  // declared.
  ScopedTmpDir scoped_{tmp_.path()};
  TempDir inputs_;
  TempDir help_;
  std::deque<QStringList> selections_;
  std::vector<QString> boxes_;
  std::deque<int> answers_;
  QString save_log_to_;
  std::vector<QUrl> opened_;
  int dialogs_ = 0;
  int abouts_ = 0;
  // frame_ is declared last, so it is destroyed first, while the folders and recorders its lambdas
  // capture still exist.
  std::unique_ptr<CMainFrame> frame_;
};

// The rows run in order and each builds on the one before. Repaired repairs the file that Listed
// selected, Saved saves that repair, and the last row removes the only row again.
TEST_F(MainFrameTest, MenuAndToolbarFollowTheFlagsInEveryState) {
  struct Row {
    const char* state;
    std::function<void()> enter;
    bool select, remove_repair, browse_save;
  };
  const QString a = Package("a.zizo");
  TempDir out;
  // Each row gives the expected enabled state of Select, of Remove and Repair together, and of
  // Browse and Save together.
  Row rows[] = {
      {"Empty", [] {}, true, false, false},
      {"Listed",
       [&] {
         selections_.push_back({a});
         frame_->RunCommand(kCmdSelect);
       },
       true, true, false},
      {"Repaired",
       [&] {
         frame_->RunCommand(kCmdRepair);
         View()->WaitForWorker();
       },
       true, true, true},
      {"Saved",
       [&] {
         View()->Destination()->SetText(QString::fromStdString(out.path().string()));
         frame_->RunCommand(kCmdSave);
         View()->WaitForWorker();
       },
       true, true, true},
      {"Empty again",
       [&] {
         // The list holds exactly one row at this point; selecting it lets Remove take it.
         View()->FileList()->topLevelItem(0)->setSelected(true);
         frame_->RunCommand(kCmdRemove);
       },
       true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.state);
    row.enter();
    QApplication::processEvents();
    // UpdateCommandUI is called directly so that the actions reflect the view's current flags
    // before they are read.
    frame_->UpdateCommandUI();
    EXPECT_EQ(frame_->Action(kCmdSelect)->isEnabled(), row.select);
    EXPECT_EQ(frame_->Action(kCmdRemove)->isEnabled(), row.remove_repair);
    EXPECT_EQ(frame_->Action(kCmdRepair)->isEnabled(), row.remove_repair);
    EXPECT_EQ(frame_->Action(kCmdBrowse)->isEnabled(), row.browse_save);
    EXPECT_EQ(frame_->Action(kCmdSave)->isEnabled(), row.browse_save);
    // These four commands stay enabled in every state.
    for (int always : {kCmdHelp, kCmdAbout, kCmdWebPage, kCmdExit}) {
      EXPECT_TRUE(frame_->Action(always)->isEnabled());
    }
  }
  const QList<QAction*> buttons = frame_->ToolBar()->actions();
  // The toolbar holds exactly seven actions, in this order. Web page and Exit appear only in the
  // menu.
  ASSERT_EQ(buttons.size(), 7);
  const int order[] = {kCmdSelect, kCmdRemove, kCmdRepair, kCmdBrowse,
                       kCmdSave,   kCmdHelp,   kCmdAbout};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(buttons[i], frame_->Action(order[i]));
  // Each key the menu shows is the key that runs the command.
  EXPECT_EQ(frame_->Action(kCmdSelect)->text(), "&Select File(s)\tCtrl+N");
  EXPECT_EQ(frame_->Action(kCmdRemove)->text(), "&Remove File(s)");
  EXPECT_EQ(frame_->Action(kCmdRepair)->text(), "&Repair File(s)");
  EXPECT_EQ(frame_->Action(kCmdSave)->text(), "S&ave file(s)\tCtrl+S");
  EXPECT_EQ(frame_->Action(kCmdRepair)->toolTip(), "Repair file(s)");
  EXPECT_EQ(frame_->Action(kCmdRepair)->statusTip(), "Repair corrupt pptm file(s)");
}

// Both Ctrl+O and Ctrl+N open the select dialog, and each adds one to dialogs_.
TEST_F(MainFrameTest, AcceleratorsSelectAndSaveOnlyWhileAllowed) {
  Ctrl(Qt::Key_O);
  EXPECT_EQ(dialogs_, 1) << "Ctrl+O opens the select dialog";
  Ctrl(Qt::Key_N);
  EXPECT_EQ(dialogs_, 2);
  Ctrl(Qt::Key_S);
  EXPECT_TRUE(boxes_.empty()) << "Ctrl+S does nothing while saving is not allowed";
  // Clearing the Select flag alone is enough to make Ctrl+O inert.
  View()->SetFlag(EnableFlag::Select, 0);
  Ctrl(Qt::Key_O);
  EXPECT_EQ(dialogs_, 2) << "nothing while selecting is not allowed";
  View()->SetFlag(EnableFlag::Save, 1);
  // The destination is still empty, so Save stops at its folder message. That box is what proves
  // Ctrl+S reached Save.
  Ctrl(Qt::Key_S);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Please select a valid folder path.") << "Ctrl+S runs Save";
}

// The clipboard's keys work in the text fields: the destination takes a pasted folder (Ctrl+V,
// Shift+Insert) and gives up a cut one; the log copies its lines and selects them all.
TEST_F(MainFrameTest, ClipboardKeysWorkInTheDestinationAndTheLog) {
  CXEditPrompt* destination = View()->Destination();
  // The destination is enabled and focused so that the key clicks reach it.
  destination->setEnabled(true);
  destination->setFocus();
  QApplication::clipboard()->setText(QStringLiteral("/home/u/out"));
  QTest::keyClick(destination, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(destination->Text(), "/home/u/out") << "Ctrl+V pasted";
  destination->selectAll();
  QTest::keyClick(destination, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(destination->Text(), "") << "Ctrl+X cut";
  EXPECT_EQ(QApplication::clipboard()->text(), "/home/u/out");
  QTest::keyClick(destination, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(destination->Text(), "/home/u/out") << "Shift+Insert pasted";

  View()->SetLogText("first line\r\nsecond line\r\n");
  QPlainTextEdit* log = View()->Log();
  log->setFocus();
  QTest::keyClick(log, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "first line\nsecond line\n");
  EXPECT_EQ(log->toPlainText(), "first line\nsecond line\n") << "the log is never edited";
  // Elsewhere the keys still do nothing: the file list takes no paste.
  QTest::keyClick(View()->FileList(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(View()->RowCount(), 0);
}

// After Remove empties the list, Enter presses Select files (the command left), never Exit.
TEST_F(MainFrameTest, EnterEnterAfterTheLastRemoveDoesNotQuit) {
  selections_.push_back({Package("a.zizo")});
  frame_->RunCommand(kCmdSelect);
  View()->FileList()->topLevelItem(0)->setSelected(true);
  // Return is pressed on the Remove button itself, not on the list.
  QPushButton* remove = View()->Button(Control::RemoveButton);
  remove->setFocus();
  QTest::keyClick(remove, Qt::Key_Return);
  // A pressed button shows its press before it acts.
  ASSERT_TRUE(QTest::qWaitFor([&] { return View()->RowCount() == 0; }, 3000));
  // Return is pressed twice on whichever widget has focus, with 400 ms after each press so that a
  // button's delayed action can run. Neither press may land on Exit or bring up a box about
  // exiting.
  for (int i = 0; i < 2; ++i) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_NE(focus, View()->ExitButton()) << "Enter on Exit would ask to quit";
    QTest::keyClick(focus, Qt::Key_Return);
    QTest::qWait(400);
  }
  EXPECT_TRUE(frame_->isVisible()) << "still open";
  EXPECT_TRUE(std::none_of(boxes_.begin(), boxes_.end(),
                           [](const QString& box) { return box.contains("exit"); }));
}

// Save Log... writes the whole log, folded details and all, to the file the user names.
TEST_F(MainFrameTest, SaveLogWritesTheWholeLog) {
  // The log holds one line ending in CRLF. The saved file holds that line with an LF and one more
  // LF after it.
  View()->SetLogText("the repair's record\r\n");
  save_log_to_ = QString::fromStdString(inputs_ / "log.txt");
  frame_->RunCommand(kCmdSaveLog);
  EXPECT_EQ(ReadFile(inputs_ / "log.txt"), "the repair's record\n\n");
  // The named folder does not exist, so the save fails and a box naming the path is shown.
  save_log_to_ = QString::fromStdString(inputs_ / "no folder/log.txt");
  frame_->RunCommand(kCmdSaveLog);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(boxes_.back().startsWith("The log could not be saved in "))
      << boxes_.back().toStdString();
}

TEST_F(MainFrameTest, ClosingRules) {
  // A Flag value of 1 stands for a running job. Close is refused with the stop message alone, and
  // the exit question is never asked.
  frame_->Flag().store(1);
  frame_->close();
  EXPECT_TRUE(frame_->isVisible());
  EXPECT_EQ(boxes_,
            std::vector<QString>{"Please stop the running process before closing the application."})
      << "only the stop message";
  frame_->Flag().store(0);

  // A work folder is created under the root so the test can see whether a refused close keeps it.
  fs::create_directories(tmp_.path() / "ptmTmp/a.zizo0");
  // Queues 7 for the exit question. The window stays open and the folder stays.
  answers_.push_back(7);
  frame_->close();
  EXPECT_TRUE(frame_->isVisible());
  EXPECT_EQ(boxes_.back(), "Do you really want to exit?");
  EXPECT_TRUE(fs::exists(tmp_.path() / "ptmTmp/a.zizo0")) << "No keeps the work folders";

  // The window is minimized first. A confirmed close, with 6 queued, restores it and then removes
  // the whole ptmTmp root.
  frame_->showMinimized();
  QApplication::processEvents();
  answers_.push_back(6);
  frame_->close();
  EXPECT_FALSE(frame_->isMinimized()) << "restored before closing";
  EXPECT_FALSE(fs::exists(tmp_.path() / "ptmTmp")) << "the work root goes at a confirmed close";
}

// The colour of the log text where `text` starts; invalid when the log does not hold it.
QColor LogColourOf(CTarvosMSOfficeZIzoProjView* view, const QString& text) {
  // find returns a cursor that selects the first match. A cursor placed one character past its
  // start reads the format of the match's first character, because charFormat reports the
  // character just before the cursor.
  QTextCursor found = view->Log()->document()->find(text);
  if (found.isNull())
    return QColor();
  QTextCursor at(view->Log()->document());
  at.setPosition(found.selectionStart() + 1);
  return at.charFormat().foreground().color();
}

TEST_F(MainFrameTest, DeepSalvageKeepsEveryPartOfAStreamedPackageAndCanBeTurnedOff) {
  // A whole deck written in streaming form with bare descriptors: the plain scan loses its
  // stored parts.
  const ZipBuilder deck = BuildDeckPackage(2, 1);
  // Every deck part is deflated and carries a descriptor without a signature. Two stored parts of
  // 900 and 400 bytes follow in the same form. Only the local part is written, with no central
  // directory.
  ZipBuilder zip;
  for (const auto& part : deck.Entries())
    zip.Add(part.name, part.data, Method::Deflated, Sizes::DescriptorWithoutSignature);
  zip.Add("ppt/media/image1.png", std::string(900, 'p'), Method::Stored,
          Sizes::DescriptorWithoutSignature)
      .Add("docProps/thumbnail.jpeg", std::string(400, 'j'), Method::Stored,
           Sizes::DescriptorWithoutSignature);
  WriteFile(inputs_ / "streamed.zizo", zip.LocalPart());
  const QString input = QString::fromStdString(inputs_ / "streamed.zizo");
  TempDir out;

  EXPECT_TRUE(frame_->Action(kCmdDeepSalvage)->isCheckable());
  EXPECT_TRUE(frame_->Action(kCmdDeepSalvage)->isChecked()) << "deep salvage by default";
  EXPECT_EQ(View()->Mode(), SalvageMode::Deep);

  // Runs a full select, repair and save into out, then reads back the parts of the saved package.
  // The saved file's name is the input's name with the VORNEX_ prefix.
  auto repair_and_save = [&] {
    selections_.push_back({input});
    frame_->RunCommand(kCmdSelect);
    frame_->RunCommand(kCmdRepair);
    View()->WaitForWorker();
    View()->Destination()->SetText(QString::fromStdString(out.path().string()));
    frame_->RunCommand(kCmdSave);
    View()->WaitForWorker();
    return ReadZipParts(ReadFile(out / "VORNEX_streamed.zizo"));
  };
  // The deep lines stay on screen until Save empties the log: look at them after the repair.
  selections_.push_back({input});
  frame_->RunCommand(kCmdSelect);
  frame_->RunCommand(kCmdRepair);
  View()->WaitForWorker();
  // The deep salvage count line is drawn in black, and the Repaired line that follows it in green.
  EXPECT_EQ(LogColourOf(View(), input + " deep salvage: 17 parts found, 17 recovered"),
            QColor(0, 0, 0));
  EXPECT_EQ(LogColourOf(View(), input + "  Repaired...."), QColor(0, 0x99, 0));
  EXPECT_EQ(View()->RowData(0), kRowRepaired);

  auto deep = repair_and_save();
  for (const auto& e : zip.Entries()) {
    ASSERT_EQ(deep.count(e.name), 1u) << e.name << " was lost";
    EXPECT_EQ(deep[e.name].data, e.data) << e.name;
  }
  EXPECT_EQ(deep.size(), zip.Entries().size()) << "a whole package needs nothing more";

  // While a job runs the command is withdrawn and cannot be changed.
  frame_->Flag().store(1);
  frame_->UpdateCommandUI();
  EXPECT_FALSE(frame_->Action(kCmdDeepSalvage)->isEnabled());
  frame_->RunCommand(kCmdDeepSalvage);
  EXPECT_TRUE(frame_->Action(kCmdDeepSalvage)->isChecked());
  frame_->Flag().store(0);
  frame_->UpdateCommandUI();
  ASSERT_TRUE(frame_->Action(kCmdDeepSalvage)->isEnabled());

  // Turning the command off switches the view to Plain and writes false to the stored settings.
  frame_->RunCommand(kCmdDeepSalvage);
  EXPECT_FALSE(frame_->Action(kCmdDeepSalvage)->isChecked());
  EXPECT_EQ(View()->Mode(), SalvageMode::Plain);
  EXPECT_FALSE(ReadDeepSalvage()) << "the choice is kept in the settings";
  // The plain scan, exactly: it measures none of the streamed parts, so nothing is repaired.
  selections_.push_back({input});
  frame_->RunCommand(kCmdSelect);
  frame_->RunCommand(kCmdRepair);
  View()->WaitForWorker();
  // The plain scan finds no part it can measure, so the row is marked not repaired and the log
  // line is drawn in red.
  EXPECT_EQ(View()->RowData(0), kRowNotRepaired);
  EXPECT_EQ(LogColourOf(View(), input + " holds no presentation parts and is not repaired...."),
            QColor(0xFF, 0, 0));

  // A new start of the program takes the stored choice.
  answers_.push_back(6);
  frame_->close();
  frame_ =
      std::make_unique<CMainFrame>(Seams(), (tmp_.path() / "ptmTmp").string(), MakeFrameSeams());
  EXPECT_FALSE(frame_->Action(kCmdDeepSalvage)->isChecked());
  EXPECT_EQ(View()->Mode(), SalvageMode::Plain);
  // Toggling the command on the new frame writes true back to the settings.
  frame_->RunCommand(kCmdDeepSalvage);
  EXPECT_TRUE(ReadDeepSalvage());
}

TEST_F(MainFrameTest, StoredLookRoundTripsAndUnknownLooksKeepTheirValue) {
  // With nothing stored, the look reads 215. The value 217 round-trips unchanged.
  EXPECT_EQ(ReadApplicationLook(), 215) << "the default";
  ApplyApplicationLook(217);
  EXPECT_EQ(ReadApplicationLook(), 217);
  // An unknown look such as 300 is stored as given, but its palette takes the same highlight
  // colour as 215.
  ApplyApplicationLook(300);
  EXPECT_EQ(ReadApplicationLook(), 300) << "an unknown look keeps its stored value";
  EXPECT_EQ(LookPalette(300).color(QPalette::Highlight),
            LookPalette(215).color(QPalette::Highlight));
  // Look 216 has its own window colour, and its disabled button text still differs from its active
  // button text.
  EXPECT_NE(LookPalette(216).color(QPalette::Window), LookPalette(215).color(QPalette::Window));
  EXPECT_NE(LookPalette(216).color(QPalette::Disabled, QPalette::ButtonText),
            LookPalette(216).color(QPalette::Active, QPalette::ButtonText))
      << "disabled controls still look disabled";
  // The default look is put back before the next test.
  ApplyApplicationLook(215);
}

// Under a dark desktop scheme every text the window draws over its own light pictures and
// backgrounds stays dark on light: the list's names, the log, the destination and its hint.
TEST_F(MainFrameTest, DarkDesktopSchemeLeavesEveryTextReadable) {
  // Only the listed roles are set on the dark palette. Every other role keeps QPalette's default
  // value.
  QPalette dark;
  for (auto [role, colour] : {std::pair{QPalette::Window, QColor(0x30, 0x30, 0x30)},
                              {QPalette::Base, QColor(0x20, 0x20, 0x20)},
                              {QPalette::Text, QColor(0xEE, 0xEE, 0xEE)},
                              {QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE)},
                              {QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE)},
                              {QPalette::PlaceholderText, QColor(0xAA, 0xAA, 0xAA)}})
    dark.setColor(role, colour);
  // The desktop palette is saved so it can be put back at the end.
  const QPalette before = QApplication::palette();
  QApplication::setPalette(dark);  // as the desktop gives it
  for (int look : {215, 216, 217}) {
    SCOPED_TRACE(look);
    ApplyApplicationLook(look);
    QApplication::processEvents();
    // Lightness apart: at least half the range between text and what it is drawn on.
    auto readable = [](const QColor& text, const QColor& ground, int apart = 128) {
      return std::abs(text.lightness() - ground.lightness()) >= apart;
    };
    const QPalette log = View()->Log()->palette();
    EXPECT_TRUE(readable(log.color(QPalette::Text), log.color(QPalette::Base)));
    EXPECT_TRUE(readable(QColor(Qt::black), log.color(QPalette::Base))) << "the log's black lines";
    // The list's text is measured against the fixed colour 0xFFF5E8 instead of a palette role.
    EXPECT_TRUE(
        readable(View()->FileList()->palette().color(QPalette::Text), QColor(0xFF, 0xF5, 0xE8)))
        << "names over the list's light picture";
    QPalette field = View()->Destination()->palette();
    // While the destination is empty it shows its grey hint, which needs only 64 apart. Once real
    // text is set, the text must reach the full 128.
    EXPECT_TRUE(readable(field.color(QPalette::Text), field.color(QPalette::Base), 64))
        << "the grey hint " << field.color(QPalette::Text).name().toStdString() << " on "
        << field.color(QPalette::Base).name().toStdString();
    View()->Destination()->SetText(QStringLiteral("/home/u/out"));
    field = View()->Destination()->palette();
    EXPECT_TRUE(readable(field.color(QPalette::Text), field.color(QPalette::Base)));
    View()->Destination()->SetText(QString());
  }
  ApplyApplicationLook(215);
  frame_->resize(1024, 720);
  QApplication::processEvents();
  // ZIZO_SCREENSHOT_DIR comes from the build, and mkpath creates the folder if it is missing.
  const QString folder = QStringLiteral(ZIZO_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  ASSERT_TRUE(frame_->grab().save(folder + "/dark-desktop-scheme.png"));
  QApplication::setPalette(before);
}

TEST_F(MainFrameTest, HelpWebPageAndLogo) {
  // The help folder is still empty, so Help shows its not-found box and opens nothing.
  frame_->RunCommand(kCmdHelp);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Brenlow pptm Repair help file not found, please re-install the software. ");
  EXPECT_TRUE(opened_.empty());
  // Once the compiled help file exists, Help opens it as a local file URL.
  WriteFile(help_ / "Brenlow for pptm Repair.chm", "chm");
  frame_->RunCommand(kCmdHelp);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0],
            QUrl::fromLocalFile(QString::fromStdString(help_ / "Brenlow for pptm Repair.chm")));
  frame_->RunCommand(kCmdWebPage);
  EXPECT_EQ(opened_.back().scheme(), "https");
  // The logo is anchored to the right edge. At a width of 1024 it sits at x 774, y 28, with a size
  // of 245 by 50.
  EXPECT_EQ(frame_->Logo()->geometry(), QRect(frame_->width() - 250, 28, 245, 50));
  // Hovering the logo puts its text in the status pane, and clicking it opens a URL.
  QTest::mouseMove(frame_->Logo(), QPoint(20, 20));
  EXPECT_EQ(frame_->StatusPaneText(), "Brenlow pptm Repair");
  QTest::mouseClick(frame_->Logo(), Qt::LeftButton);
  EXPECT_EQ(opened_.back().host(), "brenlow.example.com");
  // About runs through the show_about seam, which only counts its calls.
  frame_->RunCommand(kCmdAbout);
  EXPECT_EQ(abouts_, 1);
}

// The compiled help opens where the desktop has a program for it; elsewhere the same pages open
// as HTML, and a help that cannot be shown at all is said, never nothing.
TEST(MainFrameHelpTest, CompiledHelpOrItsHtmlPagesOrABox) {
  // In each case, compiled and html say which help files exist, desktop_opens_compiled is what
  // can_open answers, and browser_opens is what open_url returns.
  struct Case {
    const char* name;
    bool compiled, html, desktop_opens_compiled, browser_opens;
    const char* opened;  // the file the help command opens; empty: none
    const char* box;     // the start of the box's text; empty: no box
  } cases[] = {
      {"compiled help with a program for it", true, true, true, true, "Brenlow for pptm Repair.chm",
       ""},
      {"no program for the compiled help", true, true, false, true, "help/index.html", ""},
      {"only the compiled help", true, false, false, true, "Brenlow for pptm Repair.chm", ""},
      {"only the pages", false, true, false, true, "help/index.html", ""},
      {"nothing to show", false, false, false, true, "", "Brenlow pptm Repair help file not found"},
      {"no browser either", true, true, false, false, "help/index.html",
       "The help could not be opened: no program of this desktop shows "},
  };
  // Each case gets its own settings, work and help folders and builds a fresh frame on the stack,
  // which is destroyed at the end of the iteration.
  for (const Case& c : cases) {
    TempDir settings, tmp, help;
    ScopedTmpDir scoped(tmp.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(settings.path().string()));
    if (c.compiled)
      WriteFile(help / "Brenlow for pptm Repair.chm", "chm");
    if (c.html) {
      fs::create_directories(help / "help");
      WriteFile(help / "help/index.html", "<p>help</p>");
    }
    std::vector<QString> boxes;
    std::vector<QUrl> opened;
    UiSeams seams;
    seams.message_box = [&](QWidget*, const QString& text, uint32_t) {
      boxes.push_back(text);
      return 1;
    };
    FrameSeams frame_seams;
    frame_seams.open_url = [&](const QUrl& url) {
      opened.push_back(url);
      return c.browser_opens;
    };
    // can_open decides whether the compiled help is used. When it answers false but the pages
    // exist, index.html is opened instead. When only the compiled file exists, it is opened
    // anyway.
    frame_seams.can_open = [&](const QString&) { return c.desktop_opens_compiled; };
    frame_seams.help_folder = QString::fromStdString(help.path().string());
    CMainFrame frame(seams, (tmp.path() / "ptmTmp").string(), frame_seams);
    frame.RunCommand(kCmdHelp);
    // An empty string in opened or box means none is expected, so the first character is tested
    // for zero.
    if (*c.opened) {
      ASSERT_EQ(opened.size(), 1u) << c.name;
      EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(help / c.opened))) << c.name;
    } else {
      EXPECT_TRUE(opened.empty()) << c.name;
    }
    if (*c.box) {
      // In the no-browser case, index.html is still passed to open_url once. Because open_url
      // reports failure, exactly one box follows.
      ASSERT_EQ(boxes.size(), 1u) << c.name;
      EXPECT_TRUE(boxes[0].startsWith(QString::fromLatin1(c.box)))
          << c.name << ": " << boxes[0].toStdString();
    } else {
      EXPECT_TRUE(boxes.empty()) << c.name;
    }
  }
}

// Returns column 0 of every top-level row, in list order.
QStringList ListedFiles(CTarvosMSOfficeZIzoProjView* view) {
  QStringList files;
  for (int row = 0; row < view->FileList()->topLevelItemCount(); ++row)
    files << view->FileList()->topLevelItem(row)->text(0);
  return files;
}

TEST_F(MainFrameTest, FilesNamedAtStartAreListedWithoutTheSelectDialog) {
  const QString a = Package("a.zizo"), b = Package("b.zizo");
  // Files named at start go through the same checks as a selection, but no dialog is opened.
  frame_->OpenFilesAtStart({a, b});
  EXPECT_EQ(dialogs_, 0);
  EXPECT_EQ(ListedFiles(View()), QStringList({a, b}));
  EXPECT_TRUE(frame_->Action(kCmdRepair)->isEnabled());
  // The same checks as a selection: a file already listed is said once and not listed twice.
  frame_->OpenFilesAtStart({a});
  EXPECT_EQ(ListedFiles(View()), QStringList({a, b}));
  ASSERT_EQ(boxes_.size(), 1u);
  // The duplicate message is the path immediately followed by already exist in the list., with no
  // space between them.
  EXPECT_EQ(boxes_[0], a + "already exist in the list.");
  // Without files the select dialog opens, as it always has.
  selections_.push_back({});
  // With no files named, the select dialog opens and receives the empty selection queued just
  // before.
  frame_->OpenFilesAtStart({});
  EXPECT_EQ(dialogs_, 1);
}

TEST_F(MainFrameTest, FilesHandedOverDuringAJobAreRefusedWithABox) {
  const QString a = Package("a.zizo");
  // With a job marked as running, handed files are not listed. The box starts with the refusal
  // text and names each file.
  frame_->Flag().store(1);
  frame_->TakeHandedFiles({a});
  frame_->Flag().store(0);
  EXPECT_TRUE(ListedFiles(View()).isEmpty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(boxes_[0].contains(a)) << boxes_[0].toStdString();
  EXPECT_TRUE(boxes_[0].startsWith("Files are being repaired or saved")) << boxes_[0].toStdString();
}

// What a desktop passes: paths relative to the folder the program starts in, absolute paths
// and file URLs (with their escapes), all taken as absolute paths.
TEST(FilesFromArgumentsTest, RelativePathsAndFileUrlsBecomeAbsolutePaths) {
  const QString here = QDir::currentPath();
  EXPECT_EQ(FilesFromArguments({QStringLiteral("a.zizo"), QStringLiteral("/in/b c.zizo"),
                                QStringLiteral("file:///in/d%20e.zizo"), QString()}),
            QStringList({here + "/a.zizo", "/in/b c.zizo", "/in/d e.zizo"}));
  EXPECT_TRUE(FilesFromArguments({}).isEmpty());
}

// A second start of the real program with a file, while this test holds the instance guard and
// listens as the running window does: the file (named relative to the second start's folder)
// arrives in this window's list and the second start ends at once.
TEST_F(MainFrameTest, SecondStartHandsItsFilesToTheRunningWindow) {
  TempDir runtime;
  // The runtime folder is given mode 0700, so only its owner can use it, before the guard and
  // hand-off path are placed inside it.
  ASSERT_EQ(::chmod(runtime.path().c_str(), 0700), 0);
  const QByteArray previous_runtime = qgetenv("XDG_RUNTIME_DIR");
  // XDG_RUNTIME_DIR is redirected for this process, and the previous value is restored at the end
  // of the test.
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path().string()));
  const QString a = Package("a.zizo"), c = Package("c d.zizo"), e = Package("e.zizo");
  // This test takes the guard itself, so a second start of the real program finds another instance
  // running.
  SingleInstance guard(kInstanceGuardName);
  ASSERT_FALSE(guard.AnotherIsRunning());
  // The hand-off path lies inside the redirected runtime folder, and the child is given the same
  // folder to find it.
  const QString path = QString::fromStdString(SingleInstance::HandOffPath(kInstanceGuardName));
  EXPECT_TRUE(path.startsWith(QString::fromStdString(runtime.path().string())));
  // Builds a listener that passes every received list of files to TakeHandedFiles on the frame.
  auto listen = [&] {
    return std::make_unique<FileHandOff>(
        path, [this](const QStringList& files) { frame_->TakeHandedFiles(files); });
  };
  // The child runs offscreen, shares the runtime folder, uses tmp_ as TMPDIR, and starts in
  // inputs_. That starting folder is where the relative name "c d.zizo" is resolved.
  auto start_second = [&](QProcess& second, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
    environment.insert("TMPDIR", QString::fromStdString(tmp_.path().string()));
    second.setProcessEnvironment(environment);
    second.setWorkingDirectory(QString::fromStdString(inputs_.path().string()));
    second.start(QStringLiteral(ZIZO_GUI_BINARY), arguments);
    return second.waitForStarted(10000);
  };
  // Polls every 20 ms for up to 30 seconds, until the child has exited and the list holds at least
  // listed rows. The child must then have ended with exit code 0.
  auto wait_for = [&](QProcess& second, int listed) {
    QElapsedTimer waited;
    waited.start();
    while ((second.state() != QProcess::NotRunning || ListedFiles(View()).size() < listed) &&
           waited.elapsed() < 30000)
      QTest::qWait(20);
    EXPECT_EQ(second.state(), QProcess::NotRunning);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  };

  auto hand_off = listen();
  ASSERT_TRUE(hand_off->Listening());
  QProcess second;
  // One absolute path and one relative name containing a space are passed. Both arrive as absolute
  // paths, and the select dialog is never opened.
  ASSERT_TRUE(start_second(second, {a, QStringLiteral("c d.zizo")}));
  wait_for(second, 2);
  EXPECT_EQ(ListedFiles(View()), QStringList({a, c}));
  EXPECT_EQ(dialogs_, 0);

  // A start while the window is still starting up (it holds the guard but does not listen yet)
  // waits for it.
  hand_off.reset();
  QProcess early;
  ASSERT_TRUE(start_second(early, {e}));
  QTest::qWait(300);
  hand_off = listen();
  wait_for(early, 3);
  EXPECT_EQ(ListedFiles(View()), QStringList({a, c, e}));
  if (previous_runtime.isNull())
    qunsetenv("XDG_RUNTIME_DIR");
  else
    qputenv("XDG_RUNTIME_DIR", previous_runtime);
}

// The help describes deep salvage and the command-line tool's exit codes.
TEST(HelpPagesTest, RepairPageDescribesDeepSalvageAndTheExitCodes) {
  // Reads the help page from the source tree and checks that each snippet appears in it, with >
  // written as &gt; as the page's HTML has it.
  const std::string page = ReadFile(fs::path(ZIZO_SOURCE_DIR) / "res/help/repair.html");
  for (const char* said : {"<h2>Deep salvage</h2>", "File &gt; Deep salvage", "zizo-repair",
                           "<li><b>0</b>", "<li><b>1</b>", "<li><b>2</b>", "<li><b>3</b>"}) {
    EXPECT_NE(page.find(said), std::string::npos) << said;
  }
}

// The About box's title, lines and links are checked. Its links 1 and 2 are mailto links, and link
// 0 is underlined.
TEST(AboutDlgTest, CaptionTextsAndKeys) {
  CAboutDlg about;
  EXPECT_EQ(about.windowTitle(), "About Brenlow pptm Repair v1.0");
  EXPECT_EQ(about.TitleLine()->text(), "Brenlow pptm Repair v1.0");
  EXPECT_TRUE(about.TitleLine()->font().bold());
  EXPECT_EQ(about.ProductLine()->text(), "Brenlow pptm Repair Software.");
  EXPECT_EQ(about.SalvageLine()->text(), "Deep salvage checks every part by its CRC-32.");
  EXPECT_TRUE(about.Link(1)->Url().startsWith("mailto:"));
  EXPECT_TRUE(about.Link(2)->Url().startsWith("mailto:"));
  EXPECT_TRUE(about.Link(0)->font().underline()) << "always underlined";
  about.show();
  // Neither Escape nor Return closes the box; only a click on the OK button does.
  QTest::keyClick(&about, Qt::Key_Escape);
  QTest::keyClick(&about, Qt::Key_Return);
  EXPECT_TRUE(about.isVisible()) << "Enter and Escape do nothing";
  QTest::mouseClick(about.OkButton(), Qt::LeftButton);
  EXPECT_FALSE(about.isVisible());
}

TEST(HyperLinkTest, FailureShowsTheTextOfItsCode) {
  CHyperLink link(QStringLiteral("support"));
  link.SetUrl(QStringLiteral("mailto:support@brenlow.example.com"));
  QString shown;
  link.SetErrorReporter([&](const QString& text) { shown = text; });
  // The opener returns a code. Code 2 shows the not-found text and leaves the link unvisited, and
  // a code that has no text of its own gets the Unknown Error form.
  link.SetOpener([](const QString&) { return 2; });
  link.Follow();
  EXPECT_EQ(shown, "Unable to open hyperlink:\n\nThe specified file was not found.");
  EXPECT_FALSE(link.Visited());
  EXPECT_EQ(CHyperLink::ErrorText(99), "Unable to open hyperlink:\n\nUnknown Error (99) occurred.");
  // With an opener that returns 42, the link counts as visited and takes the colour (85, 26, 139).
  link.SetOpener([](const QString&) { return 42; });
  link.Follow();
  EXPECT_TRUE(link.Visited());
  EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(85, 26, 139));
}

TEST(SplashTest, ShapedByItsKeyColourAndGoesAway) {
  // A 40 by 20 picture in the key colour, with a white band over columns 10 to 29. The mask leaves
  // out the key pixels and keeps the band.
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(QColor(255, 0, 255));
  for (int x = 10; x < 30; ++x)
    for (int y = 0; y < 20; ++y)
      picture.setPixelColor(x, y, Qt::white);
  QPointer<CSplashScreenEx> splash = new CSplashScreenEx(picture, QColor(255, 0, 255), 50);
  EXPECT_FALSE(splash->mask().contains(QPoint(5, 5)));
  EXPECT_TRUE(splash->mask().contains(QPoint(15, 5)));
  // What it paints holds no key colour to show along its edges: the cut-out is see-through.
  const QImage painted = splash->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(qAlpha(painted.pixel(5, 5)), 0);
  EXPECT_EQ(painted.pixelColor(15, 5), QColor(Qt::white));
  for (int y = 0; y < painted.height(); ++y)
    for (int x = 0; x < painted.width(); ++x)
      ASSERT_NE(painted.pixel(x, y), qRgb(255, 0, 255)) << x << "," << y;
  // Once shown, the splash deletes itself. The QPointer turns null when that happens, and the loop
  // polls it for up to 3 seconds.
  splash->Show();
  for (int waited = 0; !splash.isNull() && waited < 3000; waited += 20)
    QTest::qWait(20);
  EXPECT_TRUE(splash.isNull()) << "deleted itself after fading out";
}

// The splash's picture has its key colour exactly where the card is not, and nothing near it
// elsewhere: a blend of the key would stay in the shape as a pink fringe along the corners.
TEST(SplashTest, ArtworkHasNoBlendOfTheKeyColour) {
  const QImage picture(QStringLiteral(":/artwork/bitmap_319_splash.png"));
  ASSERT_FALSE(picture.isNull());
  // Counts pixels that exactly match the key colour. Any other pixel must not be pinkish. For
  // example, (200, 100, 180) is pinkish, because its green of 100 is below its blue minus 40,
  // which is 140.
  int cut = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QColor pixel = picture.pixelColor(x, y);
      if (pixel == QColor(255, 0, 255)) {
        ++cut;
        continue;
      }
      const bool pinkish =
          pixel.red() > 150 && pixel.blue() > 120 && pixel.green() < pixel.blue() - 40;
      ASSERT_FALSE(pinkish) << x << "," << y << ": " << pixel.name().toStdString();
    }
  }
  // More than 100 exact key pixels must be present, which shows the corners are cut out.
  EXPECT_GT(cut, 100) << "the corners are cut out";
}

// The whole window, the splash and the About box, for people to look at.
TEST_F(MainFrameTest, Screenshots) {
  // Saves the main window at 1100 by 800, the splash built from the real artwork, and the About
  // box to the screenshot folder, then prints where the images went.
  const QString folder = QStringLiteral(ZIZO_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  frame_->resize(1100, 800);
  QApplication::processEvents();
  ASSERT_TRUE(frame_->grab().save(folder + "/main_window.png"));
  CSplashScreenEx splash(QImage(QStringLiteral(":/artwork/bitmap_319_splash.png")),
                         QColor(255, 0, 255), 0);
  ASSERT_TRUE(splash.grab().save(folder + "/splash.png"));
  CAboutDlg about;
  ASSERT_TRUE(about.grab().save(folder + "/about.png"));
  std::cout << "[ screens  ] " << folder.toStdString() << "/{main_window,splash,about}.png\n";
}

}  // namespace
}  // namespace zizo::testing
