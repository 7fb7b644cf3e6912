// Writes a new ZIP archive into a file and finishes it with a central directory. An entry is
// streamed from its file, its local header rewritten in place once the sizes are known, or
// appended whole after PrepareEntry made it ready on another thread; either way the bytes are
// the same and no entry carries a data descriptor.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "package/zip_records.h"
#include "platform/unique_fd.h"
#include "zip/source_stream.h"

namespace zizo {

using ZipResult = uint32_t;
inline constexpr ZipResult ZipOk = 0x00000000;
inline constexpr ZipResult ZipErrOpen = 0x00000200;
inline constexpr ZipResult ZipErrWrite = 0x00000400;
inline constexpr ZipResult ZipErrArgs = 0x00010000;
inline constexpr ZipResult ZipErrClosed = 0x00050000;
inline constexpr ZipResult ZipErrSize = 0x00060000;
inline constexpr ZipResult ZipErrSeek = 0x02000000;
inline constexpr ZipResult ZipErrDeflate = 0x05000000;
// Held data that does not fit its entry: nothing was written.
inline constexpr ZipResult ZipErrHeld = 0x06000000;

// Longest entry name written, in bytes.
inline constexpr size_t kMaxZipNameBytes = 259;

// True when the name's extension says the data is compressed already (stored, not deflated).
bool HasArchiveSuffix(std::string_view name);

// What the headers record about a source file.
struct SourceFileInfo {
  uint32_t external_attributes = 0;
  uint32_t dos_date_time = 0;  // date in the high 16 bits
  int32_t unix_access = 0;
  int32_t unix_write = 0;
  int32_t unix_creation = 0;
  int64_t declared_size = -1;
};

// Reads the attributes, size and times of the open file `fd`, with the times shifted by the
// current local-minus-UTC offset. The file position is left at the start. False when the
// file cannot be queried.
bool GetSourceFileInfo(int fd, SourceFileInfo& info);

// Seconds since 1970 for a (shifted) time: split into calendar fields, the year clamped to
// 1970..2037 keeping the time of day, and converted back as a local standard time.
int32_t FileTimeToUnixTime(std::time_t shifted);

// DOS date and time of a (shifted) time; years before 1980 become 1980-01-01 00:00.
uint32_t DosDateTime(std::time_t shifted);

// One entry made ready apart from the package, on any thread: its records with the final sizes
// and CRC-32, and its data (stored or deflated) in memory, or in a scratch file, exactly as
// AddFile would write them.
struct PreparedEntry {
  ZipResult result = ZipOk;  // ZipErrArgs or ZipErrOpen: nothing to write; others fail the package
  int error = 0;
  ZipEntryRecord entry;
  std::vector<unsigned char> data;
  UniqueFd scratch;  // when valid, the data is here, from its start, instead
};

// Prepares `sourceFile` as the entry `archiveName`: the checks AddFile makes, then the data read
// and, unless the name says it is compressed already, deflated at the writer's level. The whole
// part is held in memory: meant for parts of a few megabytes.
PreparedEntry PrepareEntry(const std::string& archiveName, const std::string& sourceFile,
                           const ZipLimits& limits = ZipLimits());

// The same with the data streamed into `scratch`, an empty file open for writing and reading:
// for parts of any size.
PreparedEntry PrepareEntryInFile(const std::string& archiveName, const std::string& sourceFile,
                                 UniqueFd scratch, const ZipLimits& limits = ZipLimits());

// An entry's data as another file holds it already: `length` bytes at `offset` of `fd`, stored
// or deflated, that give a part of `size` bytes with `crc32`.
struct HeldData : SourceStream {
  HeldData() = default;
  HeldData(int fd, const SourceStream& stream) : SourceStream(stream), fd(fd) {}
  HeldData(int fd, uint64_t offset, uint64_t length, uint16_t method, uint32_t crc32, uint64_t size)
      : HeldData(fd, SourceStream{offset, length, method, crc32, size}) {}

  int fd = -1;
};

// How held data becomes an entry's: as it is, or, stored data of an entry the writer deflates,
// framed as deflate's stored blocks (for data that does not compress).
enum class Framing { AsHeld, StoredBlocks };

// The length of `size` bytes framed as deflate's stored blocks.
uint64_t StoredBlocksLength(uint64_t size);

class ZipWriter {
 public:
  // Creates or truncates the archive at `path`; nothing when it cannot be created.
  static std::unique_ptr<ZipWriter> Create(const std::string& path,
                                           const ZipLimits& limits = ZipLimits());
  // Writes the archive into the empty file open as `fd`, which the writer closes.
  static std::unique_ptr<ZipWriter> Attach(UniqueFd fd, const ZipLimits& limits = ZipLimits());
  ~ZipWriter();

  // Adds the contents of `sourceFile` under `archiveName` (backslashes become '/').
  [[nodiscard]] ZipResult AddFile(const std::string& archiveName, const std::string& sourceFile);

  // Appends an entry PrepareEntry made, with the same bytes and results AddFile gives.
  [[nodiscard]] ZipResult AddPrepared(PreparedEntry& prepared);

  // Adds `sourceFile` under `archiveName` with the headers AddFile gives it, and its data copied
  // from `held` rather than read and deflated again. ZipErrHeld, with nothing written, when the
  // held data does not fit: the file is not `held.size` bytes long, or `held` is not of the
  // method AddFile would choose (stored data framed as stored blocks counts as deflated).
  [[nodiscard]] ZipResult AddCopied(const std::string& archiveName, const std::string& sourceFile,
                                    const HeldData& held, Framing framing);

  const ZipLimits& Limits() const { return limits_; }

  // Writes the central directory and end record (once) and closes the file.
  [[nodiscard]] ZipResult Close();

  // The errno behind the last result other than ZipOk: ENAMETOOLONG or EILSEQ for a name, EFBIG
  // for the format's limits, or the OS's own for a file or write.
  int LastError() const { return last_error_; }

 private:
  ZipWriter(UniqueFd fd, const ZipLimits& limits) : fd_(std::move(fd)), limits_(limits) {}
  [[nodiscard]] bool WriteAll(const void* data, size_t size);
  // Writes the stored data `held` as deflate's stored blocks; false with errno set.
  [[nodiscard]] bool CopyInStoredBlocks(const HeldData& held);
  // Appends `entry`, whose sizes and CRC-32 are final: its local header, then its data as
  // `write_data` writes it (false with errno set when it could not).
  [[nodiscard]] ZipResult WriteWhole(ZipEntryRecord& entry,
                                     const std::function<bool()>& write_data);

  ZipResult Fail(ZipResult result, int error) {
    last_error_ = error;
    return result;
  }

  UniqueFd fd_;
  ZipLimits limits_;
  int last_error_ = 0;
  uint64_t written_ = 0;
  bool central_written_ = false;
  std::vector<ZipEntryRecord> entries_;
};

}  // namespace zizo
