// Files that are no deck.
#include "support/foreign_files.h"

#include <algorithm>

namespace zizo::testing {

namespace {

// Reserved FAT values: a free sector, the end of a chain, and a sector that holds the FAT itself.
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;

// Little-endian writes into bytes that already exist: `at` plus the width must lie inside `bytes`,
// since operator[] does no bounds check.
void Put16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}
void Put32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

std::string DirectoryEntry(const std::string& name, uint8_t type) {
  // Names go in as one byte per UTF-16 unit with a zero high byte, so only ASCII survives; at most
  // 31 characters are kept, and the length field counts bytes including a two-byte terminator,
  // e.g. "Root Entry" gives 2 × 11 = 22.
  std::string entry(128, '\0');
  for (size_t i = 0; i < name.size() && i < 31; ++i) {
    entry[2 * i] = name[i];
  }
  Put16(entry, 0x40, static_cast<uint16_t>(2 * (std::min<size_t>(name.size(), 31) + 1)));
  entry[0x42] = static_cast<char>(type);
  Put32(entry, 0x44, kFree);  // no siblings, no child: the names are all a reader wants
  Put32(entry, 0x48, kFree);
  Put32(entry, 0x4C, kFree);
  return entry;
}

}  // namespace

std::string CompoundFile(const CompoundOptions& options) {
  // Shift 9 gives 512-byte sectors, shift 12 gives 4096-byte ones.
  const size_t sector = size_t{1} << options.sectorShift;
  std::string directory = DirectoryEntry("Root Entry", 5);
  for (const std::string& stream : options.streams) {
    directory += DirectoryEntry(stream, 2);
  }
  // Each entry is 128 bytes, so a 512-byte sector holds four; root plus five streams makes 768
  // bytes, rounded up to 1024, which is two directory sectors.
  directory.resize((directory.size() + sector - 1) / sector * sector, '\0');
  const uint32_t directory_sectors = static_cast<uint32_t>(directory.size() / sector);

  // Sector 0 is the FAT; the directory follows from sector 1 on.
  std::string fat(sector, '\xFF');
  Put32(fat, 0, kFatSector);
  // Directory sector i points to i + 1 and the last one ends the chain, so two sectors give 1→2,
  // 2→end; every untouched entry stays 0xFF bytes, which is free. The single FAT sector holds
  // sector/4 entries, so the directory can use at most sector/4 − 1 sectors.
  for (uint32_t i = 1; i <= directory_sectors; ++i) {
    Put32(fat, 4 * i, i == directory_sectors ? kEndOfChain : i + 1);
  }
  // Both options overwrite the last directory sector's FAT entry; with both set, the past-the-end
  // value is written second and wins.
  if (options.loopingDirectory) {
    Put32(fat, 4 * directory_sectors, 1);
  }
  if (options.directoryPastTheEnd) {
    Put32(fat, 4 * directory_sectors, 4000);
  }

  std::string header(512, '\0');
  const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(signature), std::end(signature), header.begin());
  Put16(header, 0x18, 0x3E);
  Put16(header, 0x1A, options.sectorShift == 12 ? 4 : 3);
  Put16(header, 0x1C, 0xFFFE);
  Put16(header, 0x1E, options.sectorShift);
  Put16(header, 0x20, 6);
  Put32(header, 0x2C, 1);  // one FAT sector
  Put32(header, 0x30, 1);  // the directory's first sector
  Put32(header, 0x38, 4096);
  Put32(header, 0x3C, kEndOfChain);
  Put32(header, 0x44, kEndOfChain);
  // The first of the 109 header slots names sector 0 as the FAT; every other slot is free.
  for (size_t slot = 0; slot < 109; ++slot) {
    Put32(header, 0x4C + 4 * slot, slot == 0 ? 0 : kFree);
  }
  header.resize(sector, '\0');  // a 4096-byte sector's header fills its whole first sector
  // File sector 0 starts right after the header sector, so the FAT sits at byte offset `sector`
  // and the directory follows it.
  return header + fat + directory;
}

std::string LockFileBytes(const std::string& user) {
  // Traced for "ann": length byte 3, "ann", spaces up to 54 bytes, length byte and a zero, each
  // character with a zero high byte (62 bytes so far), then " \0" pairs up to 162. The length
  // stays even after byte 54, so the loop stops at exactly 162; this holds for names of up to 53
  // bytes.
  std::string bytes(1, static_cast<char>(user.size()));
  bytes += user;
  bytes.resize(54, ' ');
  bytes += static_cast<char>(user.size());
  bytes += '\0';
  for (char c : user) {
    bytes += c;
    bytes += '\0';
  }
  while (bytes.size() < 162) {
    bytes += ' ';
    bytes += '\0';
  }
  return bytes;
}

std::string PointerFileBytes(uint64_t size) {
  // Only the size line varies; the rest of the text is fixed.
  return "version https://pointers.example/v1\n"
         "oid sha256:4d7a214614ab2935c943f9e0ff69d22eadbb8f32b1258daaa5e2ca24d17e2393\n"
         "size " +
         std::to_string(size) + "\n";
}

}  // namespace zizo::testing
