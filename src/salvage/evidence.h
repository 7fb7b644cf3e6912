// What the witnesses of one entry state of its data, gathered as it is read: the CRC-32 its
// bytes must give and who states it, a size that the data itself contradicts, and the extent of
// a deflated stream that its entry's end proves. One value, so that what a verdict rests on is
// in one place.
#pragma once

#include <cstdint>
#include <optional>

#include "salvage/salvage_findings.h"

namespace zizo {

// What one witness states of one field.
struct Claim {
  Field field = Field::Crc32;
  Witness witness = Witness::Header;
  uint64_t value = 0;
};

struct EntryClaims {
  // The CRC-32 the data must give; nothing while no witness states one (bit 3 set and a header
  // that carries zero, until a descriptor is found).
  std::optional<Claim> crc;
  // Stored data measured to the next record: its header's size against the measured one.
  std::optional<Conflict> size;
  // The length of a deflated stream whose end its entry's end proves.
  std::optional<uint64_t> extent;

  bool CrcKnown() const { return crc.has_value(); }
  uint32_t Crc() const { return crc ? static_cast<uint32_t>(crc->value) : 0; }
  void StateCrc(Witness witness, uint32_t value) { crc = Claim{Field::Crc32, witness, value}; }
  // The CRC-32 the data must give against the one it gave.
  Conflict CrcAgainst(uint32_t data_crc) const {
    return {Field::Crc32, crc ? crc->witness : Witness::Header, Crc(), Witness::Data, data_crc};
  }
};

}  // namespace zizo
