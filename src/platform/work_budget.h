// What a search may still spend: bytes read, inflated, decoded or summed by checks and repairs
// that may come to nothing. Deep salvage gives each file a few times its length (the limits of
// salvage_limits.h), so that no input, however crafted, makes it cost more than a small
// multiple of a pass over the file; every search below it spends from one of these.
#pragma once

#include <algorithm>
#include <cstdint>

namespace zizo {

class WorkBudget {
 public:
  explicit WorkBudget(uint64_t bytes) : given_(bytes), left_(bytes) {}

  bool Allows() const { return left_ > 0; }
  uint64_t Left() const { return left_; }
  // What was spent of what this budget was given.
  uint64_t Spent() const { return given_ - left_; }
  // Takes `bytes` off what is left; never below nothing.
  void Spend(uint64_t bytes) { left_ -= std::min(bytes, left_); }

  // The part of what is left that one of `searches` searches may spend (all of it for one);
  // what the share spent comes off this budget when it is settled.
  WorkBudget Share(uint64_t searches) const {
    return WorkBudget(left_ / std::max<uint64_t>(1, searches));
  }
  void Settle(const WorkBudget& share) { Spend(share.Spent()); }

 private:
  uint64_t given_;
  uint64_t left_;
};

}  // namespace zizo
