// One entry found by the salvage scan, and the ordered table of them for the file being
// repaired.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zizo {

// What deep salvage learnt of an entry's extracted bytes; the plain scan checks nothing.
enum class EntryCheck : uint8_t {
  NotChecked,   // the plain scan, or no CRC-32 is known for the entry
  Good,         // the part's bytes match the CRC-32 of its header or descriptor
  CrcMismatch,  // kept as found, though damaged (its bytes do not match, or its sizes disagree)
  Corrected,    // one or two flipped bits, or CR bytes a transfer took, set right by the CRC-32
  Partial,      // the data was damaged: the part holds what came before the damage, made whole
  Lost          // no part was kept from the entry (or it is a later copy of one kept)
};

struct SalvagedEntry {
  // From the local header, or its data descriptor; deep salvage gives the sizes its data
  // actually has, 64-bit ones from a ZIP64 extra field too.
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;  // from the same place as compressedSize
  std::string entryName;          // backslash-separated, at most 1023 code points (UTF-8)
  uint64_t dataOffset = 0;        // first byte after header, name and extra field
  // Kept by deep salvage only: the CRC-32 the entry's bytes should have, when one is known.
  uint32_t crc32 = 0;
  bool crcKnown = false;
  EntryCheck check = EntryCheck::NotChecked;
  // The compression method of the header: a deflated entry with equal sizes is still
  // inflated first.
  uint16_t method = 0;
};

class EntryTable {
 public:
  void Clear() {
    rows_.clear();
    unsized_ = 0;
  }
  int Count() const { return static_cast<int>(rows_.size()); }
  void Append(const std::string& name, SalvagedEntry entry) {
    rows_.emplace_back(name, std::move(entry));
  }
  const std::string& NameAt(int i) const { return rows_.at(static_cast<size_t>(i)).first; }
  const SalvagedEntry& EntryAt(int i) const { return rows_.at(static_cast<size_t>(i)).second; }
  void SetCheck(int i, EntryCheck check) { rows_.at(static_cast<size_t>(i)).second.check = check; }
  // Headers of streamed entries the plain scan passed over: no size told where their data ends.
  void NoteUnsized() { ++unsized_; }
  int Unsized() const { return unsized_; }
  // Keeps the first `count` rows.
  void Truncate(int count) {
    if (count >= 0 && static_cast<size_t>(count) < rows_.size())
      rows_.resize(static_cast<size_t>(count));
  }

 private:
  std::vector<std::pair<std::string, SalvagedEntry>> rows_;
  int unsized_ = 0;
};

}  // namespace zizo
