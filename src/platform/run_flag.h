// The flag a running job polls. It holds 1 while a repair or save job runs; 0 when idle or once
// the user confirmed Stop; kRunFlagExit once the user confirmed Exit.
//
// Who writes it, and nobody else: the commands on the interface side (Repair files and Save set
// it to 1 before their worker starts, a confirmed Stop sets 0, a confirmed Exit sets
// kRunFlagExit; the command-line tool's Ctrl+C does what Stop does, a second one what Exit
// does) and the worker, which sets 0 as its job ends. Everything else only reads it, and only
// through ReadRunFlag.
#pragma once

#include <atomic>
#include <cstdint>

namespace zizo {

using RunFlag = std::atomic<int32_t>;

// Set in place of 0 once the user has confirmed Exit while a stopped job still finishes the
// file in hand: that file then stops too, at its next part (a save within the part it writes),
// instead of keeping the user waiting.
inline constexpr int32_t kRunFlagExit = 2;

enum class RunState {
  Idle,     // no job, or the user stopped it: the file in hand is finished, no other begins
  Running,  // a job runs
  Leaving,  // the user confirmed Exit: even the file in hand stops at its next part
};

// The one reading of the flag.
inline RunState ReadRunFlag(const RunFlag& flag) {
  switch (flag.load(std::memory_order_relaxed)) {
    case 0:
      return RunState::Idle;
    case kRunFlagExit:
      return RunState::Leaving;
    default:
      return RunState::Running;
  }
}

// Whether the job that owns `flag` may go on.
inline bool KeepsRunning(const RunFlag& flag) {
  return ReadRunFlag(flag) == RunState::Running;
}

// Whether even the file in hand must stop at its next part.
inline bool StopsFileInHand(const RunFlag& flag) {
  return ReadRunFlag(flag) == RunState::Leaving;
}

// Whether a job holds the flag at all (running, or finishing after a Stop or an Exit).
inline bool JobHoldsFlag(const RunFlag& flag) {
  return ReadRunFlag(flag) != RunState::Idle;
}

// How a piece of work polls the flag. The plain scan stops when the job is stopped (a stopped
// file's entries are never used); the work on the file in hand (extraction, deep salvage's
// single pass) stops only when the user leaves, so that a Stop still finishes that file.
class RunCheck {
 public:
  // Stops with the job: what a plain RunFlag converts to.
  RunCheck(const RunFlag& flag) : flag_(&flag) {}  // NOLINT(google-explicit-constructor)
  static RunCheck FileInHand(const RunFlag& flag) { return RunCheck(flag, true); }

  bool Stopped() const { return file_in_hand_ ? StopsFileInHand(*flag_) : !KeepsRunning(*flag_); }

 private:
  RunCheck(const RunFlag& flag, bool file_in_hand) : flag_(&flag), file_in_hand_(file_in_hand) {}

  const RunFlag* flag_;
  bool file_in_hand_ = false;
};

}  // namespace zizo
