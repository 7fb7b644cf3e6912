// The console view: log colours on a terminal, the progress line kept below the log, and
// message-box texts on standard error.
#include "cli/console_view.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace zizo {
namespace {

// Captures what a ConsoleView writes to its two streams.
class Captured {
 public:
  // The streams write into buffers that open_memstream allocates and grows. They get their text
  // pointers only on flush or close. out_text_ and friends are declared above out_ and err_, so
  // their nullptr initialisers run first and cannot wipe what open_memstream stores.
  Captured()
      : out_(open_memstream(&out_text_, &out_size_)),
        err_(open_memstream(&err_text_, &err_size_)) {}
  // Each stream is closed before its buffer is freed, because the buffer is owned by the stream
  // until fclose hands it over.
  ~Captured() {
    std::fclose(out_);
    std::fclose(err_);
    std::free(out_text_);
    std::free(err_text_);
  }
  std::FILE* out() { return out_; }
  std::FILE* err() { return err_; }
  std::string Out() {
    // The flush brings out_text_ and out_size_ up to date, so the string holds everything written
    // so far.
    std::fflush(out_);
    return std::string(out_text_, out_size_);
  }
  std::string Err() {
    std::fflush(err_);
    return std::string(err_text_, err_size_);
  }

 private:
  char* out_text_ = nullptr;
  size_t out_size_ = 0;
  char* err_text_ = nullptr;
  size_t err_size_ = 0;
  std::FILE* out_;
  std::FILE* err_;
};

TEST(ConsoleViewTest, LogLinesKeepTheirColoursOnATerminal) {
  Captured streams;
  // With the third argument true, only green and red lines are wrapped in colour codes, while
  // kBlack stays bare. Each "\r\n" is printed as "\n".
  ConsoleView view(streams.out(), streams.err(), true, false);
  view.AppendLog("/d/a.zizo file is open....\r\n", kBlack);
  view.AppendLog("/d/a.zizo  Repaired....\r\n", kGreen);
  view.AppendLog("/d/b.zizo not Repaired....\r\n", kRed);
  EXPECT_EQ(streams.Out(),
            "/d/a.zizo file is open....\n"
            "\033[32m/d/a.zizo  Repaired....\033[0m\n"
            "\033[31m/d/b.zizo not Repaired....\033[0m\n");
}

TEST(ConsoleViewTest, PlainOutputAndControlCharactersMadeHarmless) {
  Captured streams;
  ConsoleView view(streams.out(), streams.err(), false, false);
  // The escape byte 0x1B in the path comes out as '?', so a file name cannot send commands to the
  // terminal.
  view.AppendLog("/d/\033[2Jx.zizo  Repaired....\r\n", kGreen);
  EXPECT_EQ(streams.Out(), "/d/?[2Jx.zizo  Repaired....\n");
  // A box with no owner prints its text on standard error after the tool's name and answers
  // kAnswerOk.
  EXPECT_EQ(view.AppMessageBox(BoxOwner::None, "No such file or directory", kBoxInformationOk),
            kAnswerOk);
  EXPECT_EQ(streams.Err(), "zizo-repair: No such file or directory\n");
}

TEST(ConsoleViewTest, ProgressLineShowsBothBarsAndClearsBeforeLogLines) {
  Captured streams;
  ConsoleView view(streams.out(), streams.err(), false, true);
  view.ShowProgressRows(true, true);
  view.ResetEstimate(ProgressBar::Total);
  view.SetRange(ProgressBar::Total, 4);
  // Position 1 of a range of 4 gives the 25.00% the next check expects.
  view.SetPos(ProgressBar::Total, 1);
  std::string err = streams.Err();
  EXPECT_NE(err.find("File 0.00%  Total 25.00% (done at "), std::string::npos) << err;
  view.AppendLog("line\r\n", kBlack);
  // The search starts at the size of the first capture, so only what was written after it counts.
  EXPECT_NE(streams.Err().find("\r\033[K", err.size()), std::string::npos)
      << "the progress line is wiped before the log line is printed";
  size_t before_hide = streams.Err().size();
  view.ShowProgressRows(false, false);
  // Hiding the rows writes the wipe sequence and nothing else.
  EXPECT_EQ(streams.Err().substr(before_hide), "\r\033[K");
}

}  // namespace
}  // namespace zizo
