// Bytes of another file inside a stored part's data: a cluster of a disk image put back in the
// wrong place, or a block written twice. The data then runs on past its size by whole sectors
// to where the next record begins, and its CRC-32 tells where the bytes that are not its own
// begin. Only runs that begin on a sector of the file are tried, as a cluster of another file
// comes into it, which keeps the chance of a CRC-32 that matches by accident negligible.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/run_flag.h"
#include "platform/work_budget.h"
#include "salvage/repairs/bit_repair.h"
#include "zip/scan_source.h"

namespace zizo {

// The sector a cluster of another file begins on.
inline constexpr uint64_t kSector = 512;
// The longest run of another file's bytes looked for, and the longest data searched for one.
inline constexpr uint64_t kLongestInsertedRun = 1u << 20;
inline constexpr uint64_t kLargestSearchedForRun = 16u << 20;

// Where, in the `size + run` bytes of data at `data`, a run of `run` bytes begins whose taking
// out leaves bytes of CRC-32 `crc`: the byte of the file, on a sector. Nothing when no sector
// does, or when the file cannot give the bytes.
std::optional<uint64_t> FindInsertedRun(ScanSource& source, uint64_t data, uint64_t size,
                                        uint64_t run, uint32_t crc, RunCheck run_flag);

// Where, in `data` (deflated data with a run of `run` bytes in it), the run begins: the first of
// `starts` (ascending bytes of `data`) whose taking out leaves a stream that inflates to
// `expected`. The stream before each start is inflated once, and each trial goes on from a copy
// of its state, so that a trial costs only what it inflates past the run; `budget` bounds it.
std::optional<uint64_t> FindRunInDeflated(const std::string& data, uint64_t run,
                                          const std::vector<uint64_t>& starts,
                                          const ExpectedData& expected, WorkBudget& budget,
                                          RunCheck run_flag);

}  // namespace zizo
