// Checking an extracted part against the CRC-32 its entry should have.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/entry_table.h"

namespace zizo {

// The CRC-32 of the file at `path`, or nothing when it cannot be read.
std::optional<uint32_t> FileCrc32(const std::string& path);

// What deep salvage learns of the part written (or not) for `entry` at `outputPath`.
EntryCheck CheckPart(const SalvagedEntry& entry, const std::string& outputPath, bool written);

}  // namespace zizo
