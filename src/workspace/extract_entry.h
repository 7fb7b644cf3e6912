// Entry extraction: turns one salvaged entry into one file, copying it as it is or inflating
// it as a raw deflate stream.
#pragma once

#include <filesystem>
#include <string>

#include "platform/exclusive_file.h"
#include "zip/entry_table.h"

namespace zizo {

// What became of one part.
struct PartWrite {
  bool written = false;
  // errno of a failure of the machine (the file system, a read of the input), 0 when the
  // entry's own data is why no part was written.
  int error = 0;
};

// Writes `entry`'s data from the open `source` to `outputPath`, whose folders exist. A stored
// entry (method 0) with equal non-zero sizes is copied; anything else is inflated through an
// "OPC*.tmp" file in `scratchFolder`, and copied as it lies only when it has equal sizes and
// does not inflate to exactly that many bytes. The output file appears only when it is
// complete: a copy needs every compressed byte in the file, an inflation exactly
// uncompressedSize bytes of output.
[[nodiscard]] PartWrite ExtractEntry(const SalvagedEntry& entry, const ExclusiveFile& source,
                                     const std::string& outputPath,
                                     const std::filesystem::path& scratchFolder);

// The same from the file at `sourcePath`, opened shared with other readers, with the
// scratch file in the temporary-files folder. Whether the output file was written.
[[nodiscard]] bool ExtractEntry(const SalvagedEntry& entry, const std::string& sourcePath,
                                const std::string& outputPath);

}  // namespace zizo
