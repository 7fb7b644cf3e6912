// A file sent through a text-mode transfer the other way has every CR LF made LF: an entry whose
// compressed data held CR LF is shorter by one byte for each, and its stream breaks or gives
// other bytes. The CR bytes are put back where its CRC-32 says: each LF of the data is a place
// one may have stood, and a wrong place makes the stream break soon after it, so the search
// prunes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/run_flag.h"
#include "salvage/repairs/bit_repair.h"

namespace zizo {

// Most CR bytes looked for in one entry.
inline constexpr int kMostLostCrs = 2;

// `data` with `lost` CR bytes (1 or 2) put back before LF bytes so that it inflates to
// `expected`; nothing when no such places are found within `budget` (every trial's input and
// output come off it) or the run flag says stop.
std::optional<std::string> PutBackLostCrs(const std::string& data, int lost,
                                          const ExpectedData& expected, WorkBudget& budget,
                                          RunCheck run_flag);

}  // namespace zizo
