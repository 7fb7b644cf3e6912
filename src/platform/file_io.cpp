// Whole-buffer reads and writes over descriptors.
#include "platform/file_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace zizo {

// pread reads at the given offset without moving the descriptor's file position; an EINTR retries
// the same offset.
ssize_t ReadFullyAt(int fd, void* buffer, size_t size, uint64_t offset) {
  auto* out = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t got = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return -1;
    }
    // Zero means end of file, so the count read so far is returned as a short result rather than
    // as an error.
    if (got == 0) {
      break;
    }
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

// write goes to the descriptor's file position and advances it, so consecutive calls append one
// after another.
bool WriteFully(int fd, const void* buffer, size_t size) {
  const auto* in = static_cast<const unsigned char*>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t put = ::write(fd, in + done, size - done);
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

namespace {

// The same through a buffer, for files the kernel cannot copy between.
bool CopyThroughBuffer(int from, uint64_t offset, uint64_t size, int to) {
  // The buffer is at most 1 MiB and no larger than the copy itself; a size of zero makes an empty
  // buffer and the loop never runs.
  std::vector<unsigned char> buffer(static_cast<size_t>(std::min<uint64_t>(size, 1u << 20)));
  while (size > 0) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(size, buffer.size()));
    const ssize_t got = ReadFullyAt(from, buffer.data(), chunk, offset);
    if (got < 0) {
      return false;
    }
    // A short read means the source ended before `size` bytes, reported as EIO as CopyFully
    // promises.
    if (static_cast<size_t>(got) < chunk) {
      errno = EIO;
      return false;
    }
    if (!WriteFully(to, buffer.data(), chunk)) {
      return false;
    }
    offset += chunk;
    size -= chunk;
  }
  return true;
}

}  // namespace

bool CopyFully(int from, uint64_t offset, uint64_t size, int to) {
  auto at = static_cast<off_t>(offset);
  while (size > 0) {
    // `at` advances by what was copied, and the null output offset makes the copy write at `to`'s
    // file position and advance it.
    const ssize_t copied = ::copy_file_range(from, &at, to, nullptr, size, 0);
    if (copied < 0) {
      if (errno == EINTR) {
        continue;
      }
      // These errors mean the kernel cannot copy between the two descriptors; the rest continues
      // through a buffer from `at`, so bytes already copied are not written twice.
      if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
          errno == EBADF) {
        return CopyThroughBuffer(from, static_cast<uint64_t>(at), size, to);
      }
      return false;
    }
    if (copied == 0) {
      errno = EIO;  // the source ended early
      return false;
    }
    size -= static_cast<uint64_t>(copied);
  }
  return true;
}

}  // namespace zizo
