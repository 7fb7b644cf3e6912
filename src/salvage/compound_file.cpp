// Reading a compound file's directory.
#include "salvage/compound_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "platform/utf8.h"
#include "zip/zip_format.h"

namespace zizo {

namespace {

constexpr std::array<unsigned char, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0,
                                                     0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t kHeaderSize = 512;
constexpr size_t kHeaderFatSlots = 109;  // the FAT sectors the header itself lists
constexpr size_t kHeaderFatSlotsAt = 0x4C;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kLargestSector = 0xFFFFFFFA;  // from here on, the values are markers
constexpr size_t kEntrySize = 128;
constexpr size_t kNameBytes = 64;  // UTF-16, its terminating zero included

// A directory larger than this (1,024 entries of 512-byte sectors) is no document's: a crafted
// or damaged chain is cut here rather than followed.
constexpr int kLargestDirectory = 256;
// The FAT sectors beyond the header's own list are found through this many extension sectors
// at most (enough for a FAT that maps 2 GiB of 512-byte sectors).
constexpr int kLargestFatExtension = 64;

class CompoundReader {
 public:
  explicit CompoundReader(ScanSource& source) : source_(source) {}

  bool ReadHeader() {
    if (source_.ReadAt(0, header_.data(), kHeaderSize) != static_cast<ssize_t>(kHeaderSize) ||
        !std::equal(kSignature.begin(), kSignature.end(), header_.begin()) ||
        zip::ReadLe16(&header_[0x1C]) != 0xFFFE) {
      return false;
    }
    const uint16_t shift = zip::ReadLe16(&header_[0x1E]);
    if (shift != 9 && shift != 12) {
      return false;
    }
    shift_ = shift;
    first_directory_ = zip::ReadLe32(&header_[0x30]);
    first_extension_ = zip::ReadLe32(&header_[0x44]);
    return true;
  }

  // Follows the directory's chain, handing each of its sectors' bytes to `take`. False when
  // the chain breaks before its end (a read fails, or it leads nowhere or round).
  template <typename Take>
  bool ForEachDirectorySector(Take take) {
    std::vector<unsigned char> sector(SectorSize());
    uint32_t at = first_directory_;
    for (int count = 0; count < kLargestDirectory; ++count) {
      if (at == kEndOfChain) {
        return true;
      }
      if (at >= kLargestSector || !ReadSector(at, sector.data(), sector.size())) {
        return false;
      }
      take(sector.data(), sector.size());
      std::optional<uint32_t> next = NextInChain(at);
      if (!next) {
        return false;
      }
      at = *next;
    }
    return false;
  }

 private:
  size_t SectorSize() const { return size_t{1} << shift_; }
  uint64_t SectorOffset(uint32_t sector) const { return (uint64_t{sector} + 1) << shift_; }

  bool ReadSector(uint32_t sector, unsigned char* out, size_t size) {
    return source_.ReadAt(SectorOffset(sector), out, size) == static_cast<ssize_t>(size);
  }

  std::optional<uint32_t> ReadValue(uint64_t offset) {
    unsigned char bytes[4];
    if (source_.ReadAt(offset, bytes, 4) != 4) {
      return std::nullopt;
    }
    return zip::ReadLe32(bytes);
  }

  // Where the FAT's `index`th sector lies: in the header's list, or in an extension sector.
  std::optional<uint32_t> FatSector(uint64_t index) {
    if (index < kHeaderFatSlots) {
      return zip::ReadLe32(&header_[kHeaderFatSlotsAt + 4 * index]);
    }
    const uint64_t per_extension = SectorSize() / 4 - 1;  // the last value links the next one
    uint64_t rest = index - kHeaderFatSlots;
    uint32_t extension = first_extension_;
    for (int step = 0; step < kLargestFatExtension; ++step) {
      if (extension >= kLargestSector) {
        return std::nullopt;
      }
      if (rest < per_extension) {
        return ReadValue(SectorOffset(extension) + 4 * rest);
      }
      std::optional<uint32_t> next = ReadValue(SectorOffset(extension) + 4 * per_extension);
      if (!next) {
        return std::nullopt;
      }
      extension = *next;
      rest -= per_extension;
    }
    return std::nullopt;
  }

  std::optional<uint32_t> NextInChain(uint32_t sector) {
    const uint64_t per_sector = SectorSize() / 4;
    std::optional<uint32_t> fat = FatSector(sector / per_sector);
    if (!fat || *fat >= kLargestSector) {
      return std::nullopt;
    }
    return ReadValue(SectorOffset(*fat) + 4 * (sector % per_sector));
  }

  ScanSource& source_;
  std::array<unsigned char, kHeaderSize> header_{};
  uint16_t shift_ = 9;
  uint32_t first_directory_ = kEndOfChain;
  uint32_t first_extension_ = kEndOfChain;
};

// The name of the directory entry at `entry`, or nothing for an unused one. Names are UTF-16;
// the few a repair asks for are plain Latin letters, so a surrogate pair is kept as two marks.
std::optional<std::string> EntryName(const unsigned char* entry) {
  const uint16_t length = zip::ReadLe16(entry + 0x40);  // in bytes, the terminating zero included
  if (entry[0x42] == 0 || length < 2 || length > kNameBytes || length % 2 != 0) {
    return std::nullopt;
  }
  std::string name;
  for (size_t i = 0; i + 2 < length; i += 2) {
    AppendUtf8(name, zip::ReadLe16(entry + i));
  }
  return name;
}

}  // namespace

bool CompoundDirectory::Names(const std::string& name) const {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool BeginsCompoundFile(ScanSource& source) {
  std::array<unsigned char, kSignature.size()> start{};
  return source.ReadAt(0, start.data(), start.size()) == static_cast<ssize_t>(start.size()) &&
         start == kSignature;
}

CompoundDirectory ReadCompoundDirectory(ScanSource& source) {
  CompoundDirectory directory;
  CompoundReader reader(source);
  if (!reader.ReadHeader()) {
    return directory;
  }
  directory.read = reader.ForEachDirectorySector([&](const unsigned char* sector, size_t size) {
    for (size_t at = 0; at + kEntrySize <= size; at += kEntrySize) {
      if (std::optional<std::string> name = EntryName(sector + at)) {
        directory.names.push_back(std::move(*name));
      }
    }
  });
  return directory;
}

}  // namespace zizo
