// Entry extraction: turns one salvaged entry into one file, copying it as it is or inflating
// it as a raw deflate stream.
#pragma once

#include <string>

#include "engine/entry_table.h"

namespace zizo {

// Writes `entry`'s data from `sourcePath` to `outputPath`, whose folders exist. The sizes
// alone choose the path: equal non-zero sizes are copied, anything else is inflated through
// an "OPC*.tmp" file in the temporary-files folder. The output file appears only when it is
// complete: a copy needs every compressed byte in the file, an inflation exactly
// uncompressedSize bytes of output. Returns whether the output file was written; nothing is
// reported, the entry is simply missing otherwise.
bool ExtractEntry(const SalvagedEntry& entry, const std::string& sourcePath,
                  const std::string& outputPath);

}  // namespace zizo
