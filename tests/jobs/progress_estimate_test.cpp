// The completion estimate behind a progress bar.
#include "jobs/progress_estimate.h"

#include <gtest/gtest.h>

namespace zizo {
namespace {

// Formats a time as its plain decimal seconds, so each expected text shows the raw estimate
// number.
std::string Clock(std::time_t t) {
  return std::to_string(t);
}

TEST(ProgressEstimateTest, ExtrapolatesFromTheFirstPositiveFraction) {
  ProgressEstimate e;
  e.Update(0, 10, 1000);
  EXPECT_EQ(e.Text(Clock), "") << "position 0: no text";
  e.Update(1, 4, 1000);
  EXPECT_EQ(e.Text(Clock), "25.00% complete. Estimated completion: 1000");
  e.Update(5, 10, 1030);
  // The start is 1000, the time of the first positive fraction: 30 s elapsed over a fraction of
  // 0.5 gives 60 s in all, so 1000 + 60.
  EXPECT_EQ(e.Completion(), 1060);  // 30 s for half the work
  e.Update(5, 10, 1090);
  // 90 s elapsed over the same 0.5 gives 180 s in all, so 1000 + 180.
  EXPECT_EQ(e.Completion(), 1180) << "standing still moves the estimate later";
  e.Update(10, 10, 1100);
  EXPECT_EQ(e.Text(Clock), "100.00% complete. Estimated completion: 1100");
}

TEST(ProgressEstimateTest, ResetAndEmptyRange) {
  ProgressEstimate e;
  e.Update(1, 3, 50);
  // One third is shown with two decimals.
  EXPECT_EQ(e.Text(Clock), "33.33% complete. Estimated completion: 50");
  e.Reset();
  EXPECT_EQ(e.Text(Clock), "");
  e.Update(0, 0, 60);
  EXPECT_EQ(e.Text(Clock), "") << "a range 0..0 shows nothing";
}

}  // namespace
}  // namespace zizo
