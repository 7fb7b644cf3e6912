// The flag a running job polls: 1 while a repair or save job runs; 0 when idle or once the user
// confirmed Stop. Written by the commands, only read by the engine.
#pragma once

#include <atomic>
#include <cstdint>

namespace zizo {

using RunFlag = std::atomic<int32_t>;

// Whether the job that owns `flag` may go on.
inline bool KeepsRunning(const RunFlag& flag) {
  return flag.load(std::memory_order_relaxed) == 1;
}

}  // namespace zizo
