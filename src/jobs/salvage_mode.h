// How the repair job salvages each file.
#pragma once

namespace zizo {

// The plain scan, or deep salvage, which measures streamed entries from their data, checks
// every part against its CRC-32 and completes each package so that it opens.
enum class SalvageMode { Plain, Deep };

}  // namespace zizo
