// The estimate behind a progress bar: the time of day at which the work will be complete,
// extrapolated from the time passed since the bar first showed progress.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

namespace zizo {

class ProgressEstimate {
 public:
  // Forgets the estimate; called before every new range.
  void Reset();

  // Takes the bar's position at `now` (whole seconds). A position of 0, or an upper bound of
  // 0, leaves the estimate as it was.
  void Update(int position, int upper, std::time_t now);

  double Fraction() const { return fraction_; }
  std::optional<std::time_t> Completion() const { return completion_; }

  // "45.00% complete. Estimated completion: <time>", with the completion time formatted by
  // `format_time`; empty while there is no estimate.
  template <typename FormatTime>
  std::string Text(FormatTime format_time) const {
    if (!completion_) {
      return {};
    }
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.2f%%", fraction_ * 100.0);
    return std::string(percent) + " complete. Estimated completion: " + format_time(*completion_);
  }

 private:
  double fraction_ = 0.0;
  std::optional<std::time_t> start_;
  std::optional<std::time_t> completion_;
};

}  // namespace zizo
