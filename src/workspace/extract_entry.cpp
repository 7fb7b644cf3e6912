// Entry extraction. Both paths stream: memory use does not grow with the size of an entry,
// however large the sizes in its header claim it to be.
#include "workspace/extract_entry.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/byte_buffer.h"
#include "platform/exclusive_file.h"
#include "platform/file_io.h"
#include "platform/space_reserve.h"
#include "platform/temp_files.h"
#include "zip/raw_stream.h"
#include "zip/zip_format.h"

namespace zizo {

namespace {

constexpr size_t kCopyChunk = 256 * 1024;

// Copies `count` bytes at `offset` of `from` to the current position of `to`. A failure of
// either side leaves its errno in `error`; a source that ends early, EIO.
bool CopyRange(int from, uint64_t offset, uint64_t count, int to, size_t chunk, int& error) {
  ByteBuffer buffer(static_cast<size_t>(std::min<uint64_t>(chunk, count)));
  SpaceMeteredWriter writer(to);
  while (count > 0) {
    size_t part = static_cast<size_t>(std::min<uint64_t>(buffer.size(), count));
    const ssize_t got = ReadFullyAt(from, buffer.data(), part, offset);
    if (got != static_cast<ssize_t>(part)) {
      error = got < 0 ? errno : 0;  // a short file is the entry's own damage
      return false;
    }
    if (!writer.Write(buffer.data(), part, error)) {
      return false;
    }
    offset += part;
    count -= part;
  }
  return true;
}

// Copies inside the kernel where the file systems allow it, else through a buffer.
bool CopyRangeFast(int from, uint64_t offset, uint64_t count, int to, int& error) {
  if (const int refused = CheckFreeSpaceFor(to, count); refused != 0) {
    error = refused;
    return false;
  }
  loff_t in = static_cast<loff_t>(offset);
  while (count > 0) {
    ssize_t done = ::copy_file_range(from, &in, to, nullptr, static_cast<size_t>(count), 0);
    if (done <= 0) {
      if (done < 0 && errno == EINTR) {
        continue;
      }
      // Not supported here, or the source ended early: the buffered path carries on from
      // where the kernel stopped and reports a short source as a failure.
      return CopyRange(from, static_cast<uint64_t>(in), count, to, kCopyChunk, error);
    }
    count -= static_cast<uint64_t>(done);
  }
  return true;
}

// Writes a part through a temporary file beside `outputPath` that `fill` fills; the part takes
// its name only when `fill` succeeded.
PartWrite WritePart(const std::string& outputPath,
                    const std::function<bool(int fd, int& error)>& fill) {
  PartWrite result;
  std::error_code error;
  std::unique_ptr<AtomicFile> output = AtomicFile::Create(outputPath, error);
  if (!output) {
    result.error = error.value();
    return result;
  }
  if (!fill(output->Fd(), result.error)) {
    return result;
  }
  result.written = output->Commit(error);
  result.error = error.value();
  return result;
}

PartWrite CopyStoredEntry(const ExclusiveFile& source, const SalvagedEntry& entry,
                          const std::string& outputPath) {
  return WritePart(outputPath, [&](int fd, int& error) {
    return CopyRangeFast(source.Fd(), entry.dataOffset, entry.uncompressedSize, fd, error);
  });
}

// Inflates the compressed bytes held in the file at `compressed` into `outputPath`.
PartWrite InflateEntry(const std::string& compressed, uint64_t uncompressedSize,
                       const std::string& outputPath) {
  RawStreamPtr stream = OpenRawStream(compressed);
  if (!stream) {
    return PartWrite{false, errno};
  }
  PartWrite result = WritePart(outputPath, [&](int fd, int& error) {
    SpaceMeteredWriter writer(fd);
    return InflateToSink(stream.get(), uncompressedSize,
                         [&writer, &error](const unsigned char* data, size_t size) {
                           return writer.Write(data, size, error);
                         });
  });
  CloseRawStream(stream);
  return result;
}

// Inflates the entry through a scratch file in `scratchFolder` that holds its compressed bytes,
// written and read back in the inflater's chunk size.
PartWrite InflateThroughScratch(const ExclusiveFile& source, const SalvagedEntry& entry,
                                uint64_t available, const std::string& outputPath,
                                const std::filesystem::path& scratchFolder) {
  std::error_code error;
  auto scratch = CreateOpcTempFile(scratchFolder, error);
  if (!scratch) {
    return PartWrite{false, error.value()};
  }
  PartWrite result;
  if (CopyRange(source.Fd(), entry.dataOffset, available, scratch->fd.Get(), kRawStreamChunk,
                result.error)) {
    scratch->fd.Reset();
    result = InflateEntry(scratch->path.string(), entry.uncompressedSize, outputPath);
  }
  DiscardTempFile(*scratch);
  return result;
}

}  // namespace

PartWrite ExtractEntry(const SalvagedEntry& entry, const ExclusiveFile& source,
                       const std::string& outputPath, const std::filesystem::path& scratchFolder) {
  if (entry.compressedSize == 0 && entry.uncompressedSize == 0) {
    return {};
  }
  // Data that runs past the end of the file: only the bytes the file holds are used.
  const uint64_t held = source.Size() > entry.dataOffset ? source.Size() - entry.dataOffset : 0;
  const uint64_t available = std::min<uint64_t>(entry.compressedSize, held);
  const bool equal_sizes = entry.compressedSize == entry.uncompressedSize;
  // A copy that cannot be read whole is dropped rather than written short.
  const bool copyable = equal_sizes && available == entry.compressedSize;

  if (entry.method == zip::kMethodStored && equal_sizes) {
    return copyable ? CopyStoredEntry(source, entry, outputPath) : PartWrite{};
  }
  PartWrite inflated = InflateThroughScratch(source, entry, available, outputPath, scratchFolder);
  if (inflated.written || inflated.error != 0 || !copyable) {
    return inflated;
  }
  // Equal sizes, and the data is no deflate stream of that size: it is kept as it lies.
  return CopyStoredEntry(source, entry, outputPath);
}

bool ExtractEntry(const SalvagedEntry& entry, const std::string& sourcePath,
                  const std::string& outputPath) {
  ExclusiveFile source;
  std::error_code error;
  if (!source.Open(sourcePath, error, FileSharing::Readers)) {
    return false;
  }
  return ExtractEntry(entry, source, outputPath, TempFolder()).written;
}

}  // namespace zizo
