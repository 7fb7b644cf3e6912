// The estimate behind a progress bar.
#include "jobs/progress_estimate.h"

#include <cmath>

namespace zizo {

void ProgressEstimate::Reset() {
  fraction_ = 0.0;
  start_.reset();
  completion_.reset();
}

void ProgressEstimate::Update(int position, int upper, std::time_t now) {
  if (upper <= 0) {
    return;  // a range 0..0 has no fraction; the bar stays empty
  }
  fraction_ = static_cast<double>(position) / upper;
  if (fraction_ <= 0.0) {
    return;
  }
  if (!start_) {
    start_ = now;
  }
  double elapsed = std::difftime(now, *start_);
  completion_ = *start_ + static_cast<std::time_t>(std::llround(elapsed / fraction_));
}

}  // namespace zizo
