// Files that are no deck, built in code: compound files with chosen streams, lock files,
// version-control pointers, web pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zizo::testing {

struct CompoundOptions {
  std::vector<std::string> streams;  // entry names (ASCII) after the root entry
  uint16_t sectorShift = 9;          // 9: 512-byte sectors; 12: 4096-byte ones
  // Where the directory's chain goes after its first sector: 0xFFFFFFFE ends it; another value
  // breaks it (a sector past the end, or the first one again for a loop).
  bool loopingDirectory = false;
  bool directoryPastTheEnd = false;
};

// A compound file whose directory names `streams` (four entries a 512-byte sector, so a longer
// list spans several directory sectors, chained through the FAT).
std::string CompoundFile(const CompoundOptions& options);

// The lock file the office suite leaves beside an open presentation: the user's name in bytes
// and in UTF-16, padded to 162 bytes.
std::string LockFileBytes(const std::string& user);

// A version-control pointer to a file of `size` bytes.
std::string PointerFileBytes(uint64_t size);

}  // namespace zizo::testing
