// The main window of the GUI tests, its dialogs and boxes answered through the seams: the
// fixture the view's tests share.
#pragma once

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <QTest>
#include <QTextBlock>
#include <deque>
#include <filesystem>
#include <functional>

#include "app/main_frame.h"
#include "jobs/salvage_strategy.h"
#include "support/files.h"
#include "support/sample_package.h"
#include "support/zip_builder.h"

namespace zizo::testing {

namespace fs = std::filesystem;

// One message box the seam was asked to show: whether it was given an owner widget, its text, and
// the style value passed through unchanged.
struct Box {
  bool owned;
  QString text;
  uint32_t style;
};

// The plain scan, with `act` run before the scan of the `nth` file.
class ActingBeforeScan final : public SalvageStrategy {
 public:
  ActingBeforeScan(int nth, std::function<void()> act) : nth_(nth), act_(std::move(act)) {}
  // Each file's scan passes through here, so `scans_` counts from 1: with `nth` 2, `act_` runs
  // once, just before the second scan, and then the plain scan goes on. With `nth` 0 or below it
  // never runs.
  bool Scan(ViewOps& view, ScanSource& source, const std::string& workFolder,
            const RunFlag& run_flag) override {
    if (++scans_ == nth_)
      act_();
    return plain_->Scan(view, source, workFolder, run_flag);
  }
  FileFindings Finish(ViewOps& view, const std::string& workFolder, const ExclusiveFile& source,
                      const std::filesystem::path& scratchFolder,
                      const RunFlag& run_flag) override {
    // Finishing and listing are passed to the plain strategy unchanged, so only the moment of
    // `act_` differs from a plain run.
    return plain_->Finish(view, workFolder, source, scratchFolder, run_flag);
  }
  bool ListsAfterExtraction() const override { return plain_->ListsAfterExtraction(); }

 private:
  int nth_;
  std::function<void()> act_;
  int scans_ = 0;
  // Built once per instance; every override delegates to it, so its state carries across the files
  // of one run.
  std::unique_ptr<SalvageStrategy> plain_ = MakeStrategy(SalvageMode::Plain);
};

class MainViewTest : public ::testing::Test {
 protected:
  // `frame_` is declared last, so the temp folders and the answer queues that the seam lambdas
  // reach through `this` exist before the frame can call them, and the frame is destroyed before
  // they are.
  MainViewTest() : frame_(Seams(), (tmp_.path() / "ptmTmp").string()) {
    // These tests follow the plain scan's log line by line; deep salvage has its own.
    View()->SetSalvageMode(SalvageMode::Plain);
    frame_.resize(1024, 700);
    frame_.show();
    // Handles the pending show and resize events before any test looks at the window.
    QApplication::processEvents();
  }

  UiSeams Seams() {
    UiSeams seams;
    // Records each asked path. Queued answers are used in order; once the queue is empty the
    // answer is KeepBoth with false.
    seams.ask_existing = [this](QWidget*, const QString& path) {
      existing_asked_ << path;
      ExistingChoice choice{ExistingAnswer::KeepBoth, false};
      if (!existing_answers_.empty()) {
        choice = existing_answers_.front();
        existing_answers_.pop_front();
      }
      return choice;
    };
    seams.open_files = [this](QWidget*) {
      // Each Select click consumes one queued selection; an empty queue yields an empty list, so
      // the click adds nothing.
      QStringList next = selections_.empty() ? QStringList() : selections_.front();
      if (!selections_.empty())
        selections_.pop_front();
      return next;
    };
    // Not consumed: every Browse click gets the same folder until a test changes it.
    seams.pick_folder = [this](QWidget*) { return folder_choice_; };
    // Tests set this hook to slow the deletion down or to make it throw.
    seams.before_deleting = [this] {
      if (before_deleting_)
        before_deleting_();
    };
    seams.message_box = [this](QWidget* owner, const QString& text, uint32_t style) {
      // The box is recorded before `on_box_` runs, so the callback already finds it in `boxes_`.
      boxes_.push_back({owner != nullptr, text, style});
      if (on_box_)
        on_box_(text);
      // Queued answers win; with none queued, style 0x24 gets 6 and any other style gets 1.
      int answer = style == 0x24 ? 6 : 1;
      if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
      }
      return answer;
    };
    return seams;
  }

  // A picture the preview can decode: a title band over white, or a bar chart.
  static std::string Picture(const char* format, bool chart) {
    QImage image(chart ? 320 : 256, chart ? 240 : 192, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    if (chart) {
      const QColor colours[] = {QColor(0x4F, 0x81, 0xBD), QColor(0xC0, 0x50, 0x4D),
                                QColor(0x9B, 0xBB, 0x59)};
      for (int i = 0; i < 3; ++i)
        p.fillRect(40 + i * 90, 200 - 50 * (i + 1), 60, 50 * (i + 1), colours[i]);
    } else {
      p.fillRect(0, 0, 256, 64, QColor(0x1F, 0x49, 0x7D));
      p.setPen(Qt::white);
      p.drawText(QRect(0, 0, 256, 64), Qt::AlignCenter, QStringLiteral("Quarterly review"));
    }
    // Ends the painting before the image is encoded into the buffer.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
  }

  QString Package(const std::string& name, bool with_pictures = true) {
    // With pictures, the sample package holds a JPEG title picture and a PNG chart. Without them,
    // the package holds only `ppt/presentation.xml`.
    ZipBuilder zip = with_pictures
                         ? BuildSamplePackage({Picture("JPEG", false), Picture("PNG", true)})
                         : ZipBuilder().Add("ppt/presentation.xml", "<p/>");
    std::string path = inputs_ / name;
    WriteFile(path, zip.LocalPart());
    return QString::fromStdString(path);
  }

  CTarvosMSOfficeZIzoProjView* View() { return frame_.View(); }
  void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
  void Finish() { View()->WaitForWorker(); }

  // `package` selected alone and repaired.
  void RepairAlone(const QString& package) {
    selections_.push_back({package});
    Click(View()->Button(Control::SelectButton));
    Click(View()->Button(Control::RepairButton));
    Finish();
  }

  // Every text the view puts in the status bar from now on.
  const QStringList& RecordStatusTexts() {
    // The connection lasts for the fixture's life; calling this twice records every text twice.
    QObject::connect(View(), &CTarvosMSOfficeZIzoProjView::StatusText,
                     [this](const QString& text) { status_texts_ << text; });
    return status_texts_;
  }
  std::string Root() const { return (tmp_.path() / "ptmTmp").string(); }

  // The log as (text, colour) runs of one colour each, line ends as "\n".
  std::vector<std::pair<QString, QColor>> LogRuns() {
    std::vector<std::pair<QString, QColor>> runs;
    for (QTextBlock block = View()->Log()->document()->begin(); block.isValid();
         block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        QTextFragment f = it.fragment();
        QColor colour = f.charFormat().foreground().color();
        // A fragment joins the previous run only if its colour matches and that run has no line
        // end yet. So black "a" and "b" in one block, then black "c" in the next, give "ab\n" and
        // "c". No "\n" follows the last block.
        if (!runs.empty() && runs.back().second == colour && !runs.back().first.endsWith('\n')) {
          runs.back().first += f.text();
        } else {
          runs.push_back({f.text(), colour});
        }
      }
      if (!runs.empty() && block.next().isValid())
        runs.back().first += '\n';
    }
    return runs;
  }

  void ExpectEnabled(std::initializer_list<Control> on, std::initializer_list<Control> off) {
    for (Control c : on)
      EXPECT_TRUE(ControlEnabled(c)) << static_cast<int>(c);
    for (Control c : off)
      EXPECT_FALSE(ControlEnabled(c)) << static_cast<int>(c);
  }
  bool ControlEnabled(Control c) {
    // These two are not buttons, so they are asked of their own widgets; every other control goes
    // through `Button`.
    if (c == Control::ExtractMediaCheck)
      return View()->ExtractMedia()->isEnabled();
    if (c == Control::DestinationEdit)
      return View()->Destination()->isEnabled();
    return View()->Button(c)->isEnabled();
  }

  TempDir tmp_;
  // Initialised from `tmp_`, which must therefore be declared before it.
  ScopedTmpDir scoped_{tmp_.path()};
  TempDir inputs_;
  // Queues consumed front first, one entry per dialog or box the view opens.
  std::deque<QStringList> selections_;
  QString folder_choice_;
  std::vector<Box> boxes_;
  std::deque<int> answers_;
  std::deque<ExistingChoice> existing_answers_;
  QStringList existing_asked_;
  std::function<void(const QString&)> on_box_;
  std::function<void()> before_deleting_;
  QStringList status_texts_;
  CMainFrame frame_;
};

}  // namespace zizo::testing
