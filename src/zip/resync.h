// Telling where an entry really ends when its header may lie, and keeping the work spent on
// entries that turn out not to fit their headers within a bound.
#pragma once

#include <cstdint>

#include "zip/salvage_limits.h"
#include "zip/scan_source.h"

namespace zizo {

// Whether the data of an entry may end at `offset`: the file ends there, or a ZIP record starts
// there (a local header, a data descriptor, the central directory, an end record).
bool IsRecordBoundary(ScanSource& source, uint64_t offset);

// Work spent on data that did not fit its header (inflated or summed only to learn that the
// scan must go on right after the header). Bounded by a few times the input's length, so that
// no input, however crafted, makes deep salvage cost more than a small multiple of a pass.
class SpeculationBudget {
 public:
  explicit SpeculationBudget(uint64_t input_length) : left_(SalvageBudgetFor(input_length)) {}
  bool Allows() const { return left_ > 0; }
  uint64_t Left() const { return left_; }
  void Spend(uint64_t bytes) { left_ = bytes >= left_ ? 0 : left_ - bytes; }

 private:
  uint64_t left_;
};

}  // namespace zizo
