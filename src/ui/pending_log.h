// The log lines a worker has written and the window has not shown yet. A deep repair of a
// package of many small parts says tens of thousands of lines; carrying each to the window and
// waiting while it is laid out made the window several times slower than the command-line tool.
// The worker only leaves its lines here; the window takes them all at once when it paints, at
// most every few tens of milliseconds, and before any other view operation, so the log keeps
// the job's order against every other thing the window shows.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "jobs/view_ops.h"

namespace zizo {

struct LogLine {
  std::string text;
  Colour colour = kBlack;
};

class PendingLog {
 public:
  void Add(std::string text, Colour colour) {
    std::lock_guard lock(mutex_);
    lines_.push_back({std::move(text), colour});
  }

  // Every line added since the last Take, oldest first.
  std::vector<LogLine> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<LogLine> lines_;
};

}  // namespace zizo
