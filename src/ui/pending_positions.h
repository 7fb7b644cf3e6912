// The progress positions a worker has published and the window has not painted yet. A worker
// moves a bar once per part, thousands of times a second on a package of small parts; carrying
// each move to the window and waiting for its repaint would make the window many times slower
// than the job. The worker only leaves the latest position here; the window takes it when it
// paints, at most every few tens of milliseconds, and before any other view operation, so a
// bar never shows an older position after a newer range, estimate or log line.
#pragma once

#include <array>
#include <atomic>
#include <limits>
#include <optional>

#include "jobs/view_ops.h"

namespace zizo {

class PendingPositions {
 public:
  void Publish(ProgressBar bar, int position) {
    slots_[Index(bar)].store(position, std::memory_order_release);
  }

  // The latest position published for `bar` since the last Take, if any.
  std::optional<int> Take(ProgressBar bar) {
    const int position = slots_[Index(bar)].exchange(kNone, std::memory_order_acq_rel);
    if (position == kNone)
      return std::nullopt;
    return position;
  }

 private:
  static constexpr int kNone = std::numeric_limits<int>::min();
  static size_t Index(ProgressBar bar) { return bar == ProgressBar::File ? 0 : 1; }

  std::array<std::atomic<int>, 2> slots_{kNone, kNone};
};

}  // namespace zizo
