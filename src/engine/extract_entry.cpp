// Entry extraction. Both paths stream: memory use does not grow with the size of an entry,
// however large the sizes in its header claim it to be.
#include "engine/extract_entry.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "engine/raw_stream.h"
#include "platform/exclusive_file.h"
#include "platform/file_io.h"
#include "platform/temp_files.h"

namespace zizo {

namespace {

constexpr size_t kCopyChunk = 256 * 1024;

// Copies `count` bytes at `offset` of `from` to the current position of `to`.
bool CopyRange(int from, uint64_t offset, uint64_t count, int to, size_t chunk) {
  std::vector<unsigned char> buffer(static_cast<size_t>(std::min<uint64_t>(chunk, count)));
  while (count > 0) {
    size_t part = static_cast<size_t>(std::min<uint64_t>(buffer.size(), count));
    if (ReadFullyAt(from, buffer.data(), part, offset) != static_cast<ssize_t>(part) ||
        !WriteFully(to, buffer.data(), part)) {
      return false;
    }
    offset += part;
    count -= part;
  }
  return true;
}

// Copies inside the kernel where the file systems allow it, else through a buffer.
bool CopyRangeFast(int from, uint64_t offset, uint64_t count, int to) {
  loff_t in = static_cast<loff_t>(offset);
  while (count > 0) {
    ssize_t done = ::copy_file_range(from, &in, to, nullptr, static_cast<size_t>(count), 0);
    if (done <= 0) {
      if (done < 0 && errno == EINTR) {
        continue;
      }
      // Not supported here, or the source ended early: the buffered path carries on from
      // where the kernel stopped and reports a short source as a failure.
      return CopyRange(from, static_cast<uint64_t>(in), count, to, kCopyChunk);
    }
    count -= static_cast<uint64_t>(done);
  }
  return true;
}

bool CopyStoredEntry(const ExclusiveFile& source, const SalvagedEntry& entry,
                     const std::string& outputPath) {
  std::error_code error;
  auto output = CreateTempBeside(outputPath, error);
  if (!output) {
    return false;
  }
  if (!CopyRangeFast(source.Fd(), entry.dataOffset, entry.uncompressedSize, output->fd.Get())) {
    DiscardTempFile(*output);
    return false;
  }
  return CommitTempFile(*output, outputPath);
}

// Inflates the compressed bytes held in the file at `compressed` into `outputPath`.
bool InflateEntry(const std::string& compressed, uint64_t uncompressedSize,
                  const std::string& outputPath) {
  RawStreamPtr stream = OpenRawStream(compressed);
  if (!stream) {
    return false;
  }
  std::error_code error;
  auto output = CreateTempBeside(outputPath, error);
  if (!output) {
    return false;
  }
  int out_fd = output->fd.Get();
  bool inflated = InflateToSink(
      stream.get(), uncompressedSize,
      [out_fd](const unsigned char* data, size_t size) { return WriteFully(out_fd, data, size); });
  CloseRawStream(stream);
  if (!inflated) {
    DiscardTempFile(*output);
    return false;
  }
  return CommitTempFile(*output, outputPath);
}

}  // namespace

bool ExtractEntry(const SalvagedEntry& entry, const std::string& sourcePath,
                  const std::string& outputPath) {
  if (entry.compressedSize == 0 && entry.uncompressedSize == 0) {
    return false;
  }
  ExclusiveFile source;
  std::error_code error;
  if (!source.Open(sourcePath, error)) {
    return false;
  }
  // Data that runs past the end of the file: only the bytes the file holds are used.
  uint64_t held = source.Size() > entry.dataOffset ? source.Size() - entry.dataOffset : 0;
  uint64_t available = std::min<uint64_t>(entry.compressedSize, held);

  if (entry.compressedSize == entry.uncompressedSize) {
    // A copy that cannot be read whole is dropped rather than written short.
    return available == entry.compressedSize && CopyStoredEntry(source, entry, outputPath);
  }

  // The compressed bytes pass through a scratch file in the temporary-files folder, written
  // and read back in the inflater's chunk size.
  auto scratch = CreateOpcTempFile(TempFolder(), error);
  if (!scratch) {
    return false;
  }
  bool staged =
      CopyRange(source.Fd(), entry.dataOffset, available, scratch->fd.Get(), kRawStreamChunk);
  source.Close();
  scratch->fd.Reset();
  bool written = staged && InflateEntry(scratch->path.string(), entry.uncompressedSize, outputPath);
  DiscardTempFile(*scratch);
  return written;
}

}  // namespace zizo
