// Writes a new ZIP archive: local header, data, the same header again with the final values (or
// header and data at once for a prepared entry), and at the end the central directory and the
// end record.
#include "package/zip_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

#include "platform/file_io.h"
#include "platform/latin1.h"
#include "zip/crc32.h"
#include "zip/raw_deflater.h"
#include "zip/zip_format.h"

namespace zizo {

namespace {

constexpr int kDeflateLevel = 8;
constexpr size_t kBlockSize = 16384;
// The most bytes one stored deflate block holds, and its header: a byte of block type, then
// the length and its complement.
constexpr uint64_t kStoredBlock = 65535;
constexpr uint64_t kStoredBlockHeader = 5;

// A DOS/Windows executable: "MZ", then at the offset stored at 60 a known header signature.
bool IsDosExecutable(int fd, uint64_t size) {
  unsigned char head[64];
  if (size <= 40 || ReadFullyAt(fd, head, sizeof head, 0) < 64 || head[0] != 'M' ||
      head[1] != 'Z') {
    return false;
  }
  uint64_t header = zip::ReadLe32(head + 60);
  unsigned char signature[4];
  if (header + 52 >= size || ReadFullyAt(fd, signature, 4, header) != 4) {
    return false;
  }
  uint32_t value = zip::ReadLe32(signature);
  return value == 0x00004550 || value == 0x0000454E || value == 0x0000454C || value == 0x00005A4D;
}

// Local time minus UTC, now: the offset applied to every file time.
std::time_t LocalShift() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<std::time_t>(local.tm_gmtoff);
}

std::tm CalendarFields(std::time_t t) {
  std::tm fields{};
  gmtime_r(&t, &fields);
  return fields;
}

}  // namespace

bool HasArchiveSuffix(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    return false;
  }
  std::string suffix(name.substr(dot));
  std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* known : {".z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"}) {
    if (suffix == known) {
      return true;
    }
  }
  return false;
}

uint32_t DosDateTime(std::time_t shifted) {
  std::tm f = CalendarFields(shifted);
  int year = f.tm_year + 1900;
  if (year < 1980) {
    return (1 << 5 | 1) << 16;  // 1980-01-01 00:00:00
  }
  if (year > 2107) {
    return static_cast<uint32_t>(((127 << 9) | (12 << 5) | 31) << 16 | (23 << 11) | (59 << 5) | 29);
  }
  uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | ((f.tm_mon + 1) << 5) | f.tm_mday);
  uint32_t time = static_cast<uint32_t>((f.tm_hour << 11) | (f.tm_min << 5) | (f.tm_sec / 2));
  return date << 16 | time;
}

int32_t FileTimeToUnixTime(std::time_t shifted) {
  std::tm f = CalendarFields(shifted);
  if (f.tm_year + 1900 < 1970) {
    f.tm_year = 70;
    f.tm_mon = 0;
    f.tm_mday = 1;
  } else if (f.tm_year + 1900 >= 2038) {
    f.tm_year = 137;
    f.tm_mon = 11;
    f.tm_mday = 31;
  }
  f.tm_isdst = 0;
  return static_cast<int32_t>(std::mktime(&f));
}

bool GetSourceFileInfo(int fd, SourceFileInfo& info) {
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    return false;
  }
  const bool read_only = (sx.stx_mode & S_IWUSR) == 0;
  info.external_attributes = 0x80000000u | 0x01000000u;  // regular file, owner may read
  if (read_only) {
    info.external_attributes |= 0x01;  // DOS read-only
  } else {
    info.external_attributes |= 0x00800000u | 0x20;  // owner may write; DOS archive
  }
  if (IsDosExecutable(fd, sx.stx_size)) {
    info.external_attributes |= 0x00400000u;
  }
  info.declared_size = static_cast<int64_t>(sx.stx_size);

  const std::time_t shift = LocalShift();
  const std::time_t write = sx.stx_mtime.tv_sec + shift;
  const std::time_t access = sx.stx_atime.tv_sec + shift;
  const std::time_t creation =
      ((sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec) + shift;
  info.dos_date_time = DosDateTime(write);
  info.unix_access = FileTimeToUnixTime(access);
  info.unix_write = FileTimeToUnixTime(write);
  info.unix_creation = FileTimeToUnixTime(creation);
  return ::lseek(fd, 0, SEEK_SET) == 0;
}

namespace {

// Where an entry's data goes: the package itself, or memory for a prepared entry. False when
// it could not take the bytes (errno says why).
using DataSink = std::function<bool(const unsigned char* data, size_t size)>;

// Whether the owner gave the package up; errno says so when it did.
bool Abandoned(const ZipLimits& limits) {
  if (limits.abandoned && limits.abandoned()) {
    errno = ECANCELED;
    return true;
  }
  return false;
}

// Reads the next block of the source, updating the CRC and the count of bytes read: -1 (errno
// ECANCELED) when the owner gave the package up. A read error ends the data as the end of the
// file would; so does a source that grew past what its header can say while being read.
ssize_t ReadSource(int source, unsigned char* block, size_t size, ZipEntryRecord& entry,
                   const ZipLimits& limits) {
  if (Abandoned(limits)) {
    return -1;
  }
  const uint64_t most = entry.zip64_local ? UINT64_MAX : limits.largest_classic;
  size = static_cast<size_t>(std::min<uint64_t>(size, most - entry.uncompressed_size));
  ssize_t got = ReadFullyAt(source, block, size, entry.uncompressed_size);
  if (got <= 0) {
    return 0;
  }
  entry.crc = Crc32(entry.crc, block, static_cast<size_t>(got));
  entry.uncompressed_size += static_cast<uint64_t>(got);
  return got;
}

// Why an entry's data failed on the side of its source: given up, or the deflater's fault.
int SourceError() {
  return errno == ECANCELED ? ECANCELED : EIO;
}

// Copies `size` bytes at `offset` of `from` to the end of `to` a megabyte at a time,
// asking between them whether the owner gave the package up.
bool CopyInPieces(int from, uint64_t offset, uint64_t size, int to, const ZipLimits& limits) {
  constexpr uint64_t kPiece = 1ull << 20;
  for (uint64_t done = 0; done < size; done += kPiece) {
    if (Abandoned(limits) || !CopyFully(from, offset + done, std::min(kPiece, size - done), to)) {
      return false;
    }
  }
  return true;
}

ZipResult StoreData(int source, ZipEntryRecord& entry, const ZipLimits& limits,
                    const DataSink& sink) {
  std::vector<unsigned char> block(kBlockSize);
  ssize_t got;
  while ((got = ReadSource(source, block.data(), block.size(), entry, limits)) > 0) {
    if (!sink(block.data(), static_cast<size_t>(got))) {
      return ZipErrSize;
    }
    entry.compressed_size += static_cast<uint64_t>(got);
  }
  return got < 0 ? ZipErrWrite : ZipOk;
}

ZipResult DeflateData(int source, ZipEntryRecord& entry, const ZipLimits& limits,
                      const DataSink& sink) {
  RawDeflater deflater(kDeflateLevel);
  if (!deflater.ok()) {
    return ZipErrDeflate;
  }
  z_stream& z = deflater.z();
  entry.flags |= zip::kFlagMaximumCompression;
  std::vector<unsigned char> block(kBlockSize), out(kBlockSize);
  ZipResult result = ZipOk;
  int flush = Z_NO_FLUSH;
  do {
    const ssize_t got = ReadSource(source, block.data(), block.size(), entry, limits);
    if (got < 0) {
      return ZipErrWrite;
    }
    flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = block.data();
    z.avail_in = static_cast<uInt>(got);
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      if (deflate(&z, flush) == Z_STREAM_ERROR) {
        result = ZipErrDeflate;
        break;
      }
      size_t produced = out.size() - z.avail_out;
      if (produced > 0 && !sink(out.data(), produced)) {
        result = ZipErrWrite;
        break;
      }
      entry.compressed_size += produced;
    } while (z.avail_out == 0);
  } while (result == ZipOk && flush != Z_FINISH);
  return result;
}

// An entry's source, open, with its records filled from the file as far as they are known
// before its data is read.
struct OpenedEntry {
  ZipResult result = ZipOk;
  int error = 0;
  UniqueFd source;
  ZipEntryRecord entry;
  bool stored = false;
};

OpenedEntry OpenEntry(const std::string& archiveName, const std::string& sourceFile,
                      const ZipLimits& limits) {
  OpenedEntry opened;
  auto fail = [&](ZipResult result, int error) {
    opened.result = result;
    opened.error = error;
    opened.source.Reset();
    return std::move(opened);
  };
  std::optional<std::string> name = NarrowLatin1(archiveName);
  if (!name || name->empty()) {
    return fail(ZipErrArgs, EILSEQ);
  }
  if (name->size() > kMaxZipNameBytes) {
    return fail(ZipErrArgs, ENAMETOOLONG);
  }
  std::replace(name->begin(), name->end(), '\\', '/');

  opened.source = UniqueFd(::open(sourceFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  SourceFileInfo info;
  struct stat st {};
  if (!opened.source.Valid() || ::fstat(opened.source.Get(), &st) != 0) {
    return fail(ZipErrOpen, errno);
  }
  if (!S_ISREG(st.st_mode)) {
    return fail(ZipErrOpen, EINVAL);
  }
  if (!GetSourceFileInfo(opened.source.Get(), info)) {
    return fail(ZipErrOpen, errno);
  }
  opened.stored = HasArchiveSuffix(*name);
  // Deflate can grow incompressible data a little; a file that may not fit the classic size
  // fields has its sizes in a ZIP64 field of its local header.
  const uint64_t declared = static_cast<uint64_t>(info.declared_size);
  const uint64_t largest_data = opened.stored ? declared : declared + (declared >> 10) + 1024;

  ZipEntryRecord& entry = opened.entry;
  entry.zip64_local = largest_data > limits.largest_classic;
  entry.flags = zip::kFlagDataDescriptor;
  entry.method = opened.stored ? zip::kMethodStored : zip::kMethodDeflated;
  entry.dos_date_time = info.dos_date_time;
  entry.compressed_size = opened.stored ? declared : 0;
  entry.uncompressed_size = declared;
  entry.external_attributes = info.external_attributes;
  entry.unix_write = info.unix_write;
  entry.unix_access = info.unix_access;
  entry.unix_creation = info.unix_creation;
  entry.name = *name;
  return opened;
}

// Reads and, unless stored, deflates the data of `opened` into `sink`, leaving the final sizes
// and CRC-32 in its record.
ZipResult WriteEntryData(OpenedEntry& opened, const ZipLimits& limits, const DataSink& sink) {
  ZipEntryRecord& entry = opened.entry;
  entry.crc = 0;
  entry.compressed_size = 0;
  entry.uncompressed_size = 0;
  const ZipResult result = opened.stored ? StoreData(opened.source.Get(), entry, limits, sink)
                                         : DeflateData(opened.source.Get(), entry, limits, sink);
  opened.source.Reset();
  entry.flags &= static_cast<uint16_t>(~zip::kFlagDataDescriptor);
  return result;
}

}  // namespace

PreparedEntry PrepareEntryInFile(const std::string& archiveName, const std::string& sourceFile,
                                 UniqueFd scratch, const ZipLimits& limits) {
  PreparedEntry prepared;
  OpenedEntry opened = OpenEntry(archiveName, sourceFile, limits);
  prepared.result = opened.result;
  prepared.error = opened.error;
  if (opened.result == ZipOk) {
    const int fd = scratch.Get();
    const ZipResult data = WriteEntryData(
        opened, limits,
        [fd](const unsigned char* bytes, size_t size) { return WriteFully(fd, bytes, size); });
    if (data != ZipOk) {
      prepared.result = ZipErrWrite;
      prepared.error = errno != 0 ? errno : EIO;
    } else {
      prepared.scratch = std::move(scratch);
    }
  }
  prepared.entry = std::move(opened.entry);
  return prepared;
}

uint64_t StoredBlocksLength(uint64_t size) {
  const uint64_t blocks = std::max<uint64_t>(1, (size + kStoredBlock - 1) / kStoredBlock);
  return size + blocks * kStoredBlockHeader;
}

PreparedEntry PrepareEntry(const std::string& archiveName, const std::string& sourceFile,
                           const ZipLimits& limits) {
  PreparedEntry prepared;
  OpenedEntry opened = OpenEntry(archiveName, sourceFile, limits);
  prepared.result = opened.result;
  prepared.error = opened.error;
  if (opened.result == ZipOk) {
    // Room for the data at once (deflate may grow it a little), so that holding a part never
    // takes twice its size while the buffer grows.
    const uint64_t declared = opened.entry.uncompressed_size;
    prepared.data.reserve(static_cast<size_t>(declared + (declared >> 10) + 1024));
    const ZipResult data =
        WriteEntryData(opened, limits, [&](const unsigned char* bytes, size_t size) {
          prepared.data.insert(prepared.data.end(), bytes, bytes + size);
          return true;
        });
    if (data != ZipOk) {
      prepared.result = ZipErrWrite;
      prepared.error = SourceError();
    }
  }
  prepared.entry = std::move(opened.entry);
  return prepared;
}

std::unique_ptr<ZipWriter> ZipWriter::Create(const std::string& path, const ZipLimits& limits) {
  ::tzset();
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.Valid()) {
    return nullptr;
  }
  return std::unique_ptr<ZipWriter>(new ZipWriter(std::move(fd), limits));
}

std::unique_ptr<ZipWriter> ZipWriter::Attach(UniqueFd fd, const ZipLimits& limits) {
  ::tzset();
  if (!fd.Valid()) {
    return nullptr;
  }
  return std::unique_ptr<ZipWriter>(new ZipWriter(std::move(fd), limits));
}

ZipWriter::~ZipWriter() {
  // Only a writer its owner gave up on (after a failure it reports) is still open here; what
  // closing it now comes to is nobody's to say.
  static_cast<void>(Close());
}

bool ZipWriter::WriteAll(const void* data, size_t size) {
  if (WriteFully(fd_.Get(), data, size)) {
    return true;
  }
  last_error_ = errno;
  return false;
}

ZipResult ZipWriter::AddFile(const std::string& archiveName, const std::string& sourceFile) {
  if (central_written_) {
    return Fail(ZipErrClosed, EINVAL);
  }
  OpenedEntry opened = OpenEntry(archiveName, sourceFile, limits_);
  if (opened.result != ZipOk) {
    return Fail(opened.result, opened.error);
  }
  ZipEntryRecord& entry = opened.entry;
  entry.local_header_offset = written_;
  // The header goes first with provisional values and is written again, in place and of the
  // same length, once the data has given the final ones.
  std::string provisional = LocalHeaderRecord(entry);
  if (!WriteAll(provisional.data(), provisional.size())) {
    return Fail(ZipErrWrite, errno);
  }
  written_ += provisional.size();
  const ZipResult data = WriteEntryData(
      opened, limits_,
      [this](const unsigned char* bytes, size_t size) { return WriteAll(bytes, size); });
  written_ += entry.compressed_size;
  if (data != ZipOk) {
    return Fail(ZipErrWrite, last_error_ != 0 ? last_error_ : SourceError());
  }
  if (!entry.zip64_local && entry.compressed_size > limits_.largest_classic) {
    // Deflate grew the data past what the header can say: the package cannot be finished.
    return Fail(ZipErrWrite, EFBIG);
  }
  std::string final_header = LocalHeaderRecord(entry);
  ssize_t rewritten = ::pwrite(fd_.Get(), final_header.data(), final_header.size(),
                               static_cast<off_t>(entry.local_header_offset));
  if (rewritten != static_cast<ssize_t>(final_header.size())) {
    return Fail(ZipErrWrite, rewritten < 0 ? errno : EIO);
  }
  entries_.push_back(std::move(entry));
  return ZipOk;
}

ZipResult ZipWriter::AddPrepared(PreparedEntry& prepared) {
  if (central_written_) {
    return Fail(ZipErrClosed, EINVAL);
  }
  if (prepared.result != ZipOk) {
    return Fail(prepared.result, prepared.error);
  }
  const ZipResult written = WriteWhole(prepared.entry, [&] {
    return prepared.scratch.Valid()
               ? CopyInPieces(prepared.scratch.Get(), 0, prepared.entry.compressed_size, fd_.Get(),
                              limits_)
               : WriteAll(prepared.data.data(), prepared.data.size());
  });
  prepared.scratch.Reset();
  return written;
}

ZipResult ZipWriter::WriteWhole(ZipEntryRecord& entry, const std::function<bool()>& write_data) {
  if (!entry.zip64_local && entry.compressed_size > limits_.largest_classic) {
    return Fail(ZipErrWrite, EFBIG);
  }
  entry.local_header_offset = written_;
  const std::string header = LocalHeaderRecord(entry);
  if (!WriteAll(header.data(), header.size())) {
    return Fail(ZipErrWrite, last_error_);
  }
  written_ += header.size();
  if (!write_data()) {
    return Fail(ZipErrWrite, errno);
  }
  written_ += entry.compressed_size;
  entries_.push_back(std::move(entry));
  return ZipOk;
}

bool ZipWriter::CopyInStoredBlocks(const HeldData& held) {
  // Read a run of blocks at a time and written framed in one piece.
  constexpr uint64_t kBlocksAtOnce = 16;
  std::vector<unsigned char> framed;
  framed.reserve(static_cast<size_t>(kBlocksAtOnce * (kStoredBlock + kStoredBlockHeader)));
  uint64_t done = 0;
  do {
    if (Abandoned(limits_)) {
      return false;
    }
    framed.clear();
    for (uint64_t block = 0; block < kBlocksAtOnce && (done < held.length || framed.empty());
         ++block) {
      const uint64_t length = std::min(kStoredBlock, held.length - done);
      const bool last = done + length == held.length;
      const unsigned char header[kStoredBlockHeader] = {
          static_cast<unsigned char>(last ? 1 : 0), static_cast<unsigned char>(length & 0xFF),
          static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(~length & 0xFF),
          static_cast<unsigned char>((~length >> 8) & 0xFF)};
      framed.insert(framed.end(), header, header + kStoredBlockHeader);
      const size_t at = framed.size();
      framed.resize(at + static_cast<size_t>(length));
      const ssize_t got =
          ReadFullyAt(held.fd, framed.data() + at, static_cast<size_t>(length), held.offset + done);
      if (got != static_cast<ssize_t>(length)) {
        errno = got < 0 ? errno : EIO;
        return false;
      }
      done += length;
    }
    if (!WriteAll(framed.data(), framed.size())) {
      return false;
    }
  } while (done < held.length);
  return true;
}

ZipResult ZipWriter::AddCopied(const std::string& archiveName, const std::string& sourceFile,
                               const HeldData& held, Framing framing) {
  if (central_written_) {
    return Fail(ZipErrClosed, EINVAL);
  }
  OpenedEntry opened = OpenEntry(archiveName, sourceFile, limits_);
  if (opened.result != ZipOk) {
    return Fail(opened.result, opened.error);
  }
  opened.source.Reset();
  ZipEntryRecord& entry = opened.entry;
  const bool framed = framing == Framing::StoredBlocks;
  const uint16_t method = framed ? zip::kMethodDeflated : held.method;
  const bool fits = entry.uncompressed_size == held.size &&
                    (!framed || held.method == zip::kMethodStored) &&
                    method == (opened.stored ? zip::kMethodStored : zip::kMethodDeflated) &&
                    (held.method != zip::kMethodStored || held.length == held.size);
  if (!fits) {
    return Fail(ZipErrHeld, EINVAL);
  }
  // The fields AddFile leaves once its data is written: no descriptor, the same level flag.
  entry.flags = method == zip::kMethodDeflated ? zip::kFlagMaximumCompression : 0;
  entry.crc = held.crc32;
  entry.compressed_size = framed ? StoredBlocksLength(held.length) : held.length;
  return WriteWhole(entry, [&] {
    return framed ? CopyInStoredBlocks(held)
                  : CopyInPieces(held.fd, held.offset, held.length, fd_.Get(), limits_);
  });
}

ZipResult ZipWriter::Close() {
  if (central_written_) {
    return ZipOk;
  }
  central_written_ = true;
  std::string directory;
  for (const ZipEntryRecord& e : entries_) {
    directory += CentralHeaderRecord(e, limits_);
  }
  const uint64_t directory_size = directory.size();
  directory += EndRecords(entries_.size(), directory_size, written_, limits_);
  ZipResult result = ZipOk;
  if (!WriteAll(directory.data(), directory.size())) {
    result = ZipErrWrite;
  }
  written_ += directory.size();
  entries_.clear();
  if (::close(fd_.Release()) != 0 && result == ZipOk) {
    result = Fail(ZipErrWrite, errno);
  }
  return result;
}

}  // namespace zizo
