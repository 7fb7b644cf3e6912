// The flag a running job polls: 1 while a repair or save job runs; 0 when idle or once the user
// confirmed Stop; kRunFlagExit once the user confirmed Exit. Written by the commands, only read
// by the engine.
#pragma once

#include <atomic>
#include <cstdint>

namespace zizo {

using RunFlag = std::atomic<int32_t>;

// Set in place of 0 once the user has confirmed Exit while a stopped job still finishes the
// file in hand: that file then stops too, at its next part, instead of keeping the user waiting.
inline constexpr int32_t kRunFlagExit = 2;

// Whether the job that owns `flag` may go on.
inline bool KeepsRunning(const RunFlag& flag) {
  return flag.load(std::memory_order_relaxed) == 1;
}

// Whether even the file in hand must stop at its next part.
inline bool StopsFileInHand(const RunFlag& flag) {
  return flag.load(std::memory_order_relaxed) == kRunFlagExit;
}

}  // namespace zizo
