// What deep salvage may spend on one file, whatever its headers claim. The fuzzing build makes
// every one small, so that small inputs reach the searches and the limits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zip/read_sizes.h"

namespace zizo {

#ifdef ZIZO_SMALL_LIMITS
inline constexpr uint64_t kSalvageAllowance = 1ull << 20;
inline constexpr uint64_t kRepairAllowance = 1ull << 20;
inline constexpr uint64_t kLargestRepairable = 64u << 10;
inline constexpr uint64_t kLargestReadPast = 64u << 10;
inline constexpr uint64_t kLargestSilentSearch = 1u << 20;
inline constexpr size_t kLargestRecoveredXml = 1u << 20;
#else
// Besides a few passes over the file, what its checks and searches may read or inflate.
inline constexpr uint64_t kSalvageAllowance = 64ull << 20;
// Besides a few passes over the file, what its search for flipped bits may read or inflate: a
// pair of flips in a part of a few kilobytes takes some thousand trials of it, and a file may
// have several such parts. About a second of inflating at most.
inline constexpr uint64_t kRepairAllowance = 256ull << 20;
// Deflated data larger than this is not searched for a flipped bit.
inline constexpr uint64_t kLargestRepairable = 4u << 20;
// Deflated XML larger than this is not read past its damage: each symbol read is held.
inline constexpr uint64_t kLargestReadPast = 256u << 10;
// Data inflating to more than this is not weighed for a flip that leaves it whole: each byte's
// weight in the CRC-32 is held.
inline constexpr uint64_t kLargestSilentSearch = 8u << 20;
// Damaged XML larger than this is not made whole: memory stays bounded whatever a part claims.
inline constexpr size_t kLargestRecoveredXml = 64u << 20;
#endif

// Bytes that the checks of one file (WorkBudget) and its search for flipped bits may each
// read and inflate: a few times its length, so that no input makes them cost more than a few
// passes over it.
inline constexpr uint64_t SalvageBudgetFor(uint64_t input_length) {
  return 4 * input_length + kSalvageAllowance;
}

// Bytes that the search of one file for flipped bits may read and inflate.
inline constexpr uint64_t RepairBudgetFor(uint64_t input_length) {
  return 4 * input_length + kRepairAllowance;
}

// Headers left out for their names that are said one by one; more are only counted.
inline constexpr size_t kMostUnusableNames = 100;

}  // namespace zizo
