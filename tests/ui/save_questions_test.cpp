// What the window asks and says around a save: a file of the destination that a saved copy would
// replace (Replace, Keep both, Cancel, "Do this for all"), the repair's log that stays, and the
// question box itself, clicked as a user clicks it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <iostream>

#include "support/strict_package.h"
#include "support/zip_reader.h"
#include "ui/existing_file_question.h"
#include "ui/main_view_fixture.h"

namespace zizo::testing {
namespace {

class SaveQuestionsTest : public MainViewTest {
 protected:
  void RepairAll(const QStringList& packages) {
    selections_.push_back(packages);
    Click(View()->Button(Control::SelectButton));
    Click(View()->Button(Control::RepairButton));
    Finish();
  }
  void SaveInto(const fs::path& folder) {
    folder_choice_ = QString::fromStdString(folder.string());
    Click(View()->Button(Control::BrowseButton));
    Click(View()->Button(Control::SaveButton));
    Finish();
    QApplication::processEvents();
  }
  static bool IsPackage(const fs::path& file) {
    return fs::exists(file) && ReadZipParts(ReadFile(file)).count("ppt/presentation.xml") == 1;
  }
};

TEST_F(SaveQuestionsTest, ReplaceKeepBothAndCancelEachDoWhatTheySay) {
  RepairAll({Package("a.zizo"), Package("b.zizo"), Package("c.zizo")});
  TempDir out;
  for (const char* name : {"VORNEX_a.zizo", "VORNEX_b.zizo", "VORNEX_c.zizo"})
    WriteFile(out / name, "edited since");
  existing_answers_ = {{ExistingAnswer::Replace, false},
                       {ExistingAnswer::KeepBoth, false},
                       {ExistingAnswer::Skip, false}};
  const QString before = View()->Log()->toPlainText();
  SaveInto(out.path());

  ASSERT_EQ(existing_asked_.size(), 3);
  EXPECT_EQ(existing_asked_[0], QString::fromStdString(out / "VORNEX_a.zizo"));
  EXPECT_TRUE(IsPackage(out / "VORNEX_a.zizo")) << "replaced";
  // Each copy saved opens wherever its original does.
  for (const auto& [original, saved] :
       {std::pair{"a.zizo", "VORNEX_a.zizo"}, std::pair{"b.zizo", "VORNEX_b (2).zizo"}})
    EXPECT_EQ(NewStrictBreaksOfFiles(inputs_ / original, out / saved), "") << saved;
  EXPECT_EQ(ReadFile(out / "VORNEX_b.zizo"), "edited since") << "kept";
  EXPECT_TRUE(IsPackage(out / "VORNEX_b (2).zizo")) << "the new copy beside it";
  EXPECT_EQ(ReadFile(out / "VORNEX_c.zizo"), "edited since") << "cancelled: kept";
  EXPECT_FALSE(fs::exists(out / "VORNEX_c (2).zizo"));
  // The repair's record stays in the log, the save's lines after it.
  const QString log = View()->Log()->toPlainText();
  EXPECT_TRUE(log.startsWith(before)) << "the save does not empty the log";
  EXPECT_TRUE(
      log.contains(QStringLiteral(" is not saved: VORNEX_c.zizo is in the folder already "
                                  "and is kept....")));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(boxes_.back().text.contains(QStringLiteral("VORNEX_c.zizo was in the folder")))
      << boxes_.back().text.toStdString();

  // "Do this for all": asked once, the answer holds for every later file of the save.
  existing_asked_.clear();
  existing_answers_ = {{ExistingAnswer::KeepBoth, true}};
  SaveInto(out.path());
  EXPECT_EQ(existing_asked_.size(), 1);
  EXPECT_TRUE(IsPackage(out / "VORNEX_a (2).zizo"));
  EXPECT_TRUE(IsPackage(out / "VORNEX_b (3).zizo"));
  EXPECT_TRUE(IsPackage(out / "VORNEX_c (2).zizo"));
}

// A destination that takes no whole package (full, as a file size limit makes it; or read-only,
// where the tests do not run as root): the closing box counts what was saved and names each
// file that was not, with the reason.
TEST_F(SaveQuestionsTest, FinalBoxAfterAFailedSaveCountsAndNamesWhatWasNotSaved) {
  RepairAll({Package("a.zizo"), Package("b.zizo")});
  TempDir out;
  {
    FileSizeLimit limit(2000);  // no package of these fits: as a full disk stops it
    SaveInto(out.path());
  }
  ASSERT_FALSE(boxes_.empty());
  const QString text = boxes_.back().text;
  EXPECT_TRUE(
      text.startsWith(QStringLiteral("No file was saved (0 of 2 files were saved whole); "
                                     "what was not, and why:<br>")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(View()->RowText(0).c_str() + QStringLiteral(": File too large")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(View()->RowText(1).c_str() + QStringLiteral(": File too large")));
  EXPECT_FALSE(text.contains(QStringLiteral("has been completed")));
  EXPECT_FALSE(fs::exists(out / "VORNEX_a.zizo"));

  if (::geteuid() != 0) {
    TempDir read_only;
    fs::permissions(read_only.path(), fs::perms::owner_read | fs::perms::owner_exec);
    SaveInto(read_only.path());
    EXPECT_TRUE(boxes_.back().text.startsWith(QStringLiteral("No file was saved (0 of 2")))
        << boxes_.back().text.toStdString();
    fs::permissions(read_only.path(), fs::perms::owner_all);
  } else {
    std::cout << "[ skipped  ] read-only destination: root writes into any folder\n";
  }
  frame_.resize(1024, 720);
  QApplication::processEvents();
}

// The box a user sees: each button gives its answer, Escape cancels, the check box applies the
// answer to all.
TEST(ExistingFileQuestionTest, EachButtonGivesItsAnswer) {
  const struct {
    const char* press;  // a button's text, or "Escape"
    bool for_all;
    ExistingAnswer answer;
  } cases[] = {{"&Replace", false, ExistingAnswer::Replace},
               {"&Keep both", true, ExistingAnswer::KeepBoth},
               {"Escape", false, ExistingAnswer::Skip},
               {"&Cancel", true, ExistingAnswer::Skip}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.press);
    std::unique_ptr<QMessageBox> box =
        MakeExistingFileQuestion(nullptr, QStringLiteral("/home/me/Repaired/VORNEX_deck.zizo"));
    EXPECT_TRUE(
        box->text().contains(QStringLiteral("VORNEX_deck.zizo is already in /home/me/Repaired")));
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("&Keep both")) << "loses nothing";
    QTimer::singleShot(0, [&] {
      box->checkBox()->setChecked(c.for_all);
      if (std::string(c.press) == "Escape") {
        QTest::keyClick(box.get(), Qt::Key_Escape);
        return;
      }
      for (QAbstractButton* button : box->buttons()) {
        if (button->text().remove(QLatin1Char('&')) ==
            QString::fromUtf8(c.press).remove(QLatin1Char('&'))) {
          button->click();
          return;
        }
      }
      ADD_FAILURE() << "no button " << c.press;
      box->reject();
    });
    box->exec();
    const ExistingChoice choice = ExistingChoiceOf(*box);
    EXPECT_EQ(choice.answer, c.answer);
    EXPECT_EQ(choice.forAll, c.for_all);
  }

  std::unique_ptr<QMessageBox> shown =
      MakeExistingFileQuestion(nullptr, QStringLiteral("/home/me/Repaired/VORNEX_deck.zizo"));
  shown->show();
  QApplication::processEvents();
  const QString folder = QStringLiteral(ZIZO_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  ASSERT_TRUE(shown->grab().save(folder + "/replace-question.png"));
  std::cout << "[ screens  ] " << folder.toStdString() << "/replace-question.png\n";
}

}  // namespace
}  // namespace zizo::testing
