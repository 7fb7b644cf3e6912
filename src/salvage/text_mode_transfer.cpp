// Undoing a text-mode transfer.
#include "salvage/text_mode_transfer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/space_reserve.h"
#include "platform/temp_files.h"
#include "salvage/package_boundary.h"
#include "salvage/salvage_limits.h"
#include "zip/entry_data.h"
#include "zip/local_header.h"
#include "zip/record_boundary.h"
#include "zip/zip_format.h"

namespace zizo {

namespace {

// The end record and its comment lie within this many bytes of the end of the file.
constexpr uint64_t kEndRecordReach = zip::end_record::kFixedSize + 0xFFFF;

// Reads `source` chunk by chunk, handing each chunk with the byte before it (0 before the
// first) to `take`, which returns false to stop. False when a read fails or `take` stopped.
template <typename Take>
bool ForEachChunk(ScanSource& source, RunCheck run_flag, bool& stopped, Take take) {
  unsigned char before = 0;
  const DataRead read = CopyData(
      source, 0, source.Length(),
      [&](const unsigned char* data, size_t size) {
        if (!take(data, size, before)) {
          return false;
        }
        before = data[size - 1];
        return true;
      },
      run_flag);
  stopped = read.ending == DataRead::Ending::Stopped;
  return read.ending == DataRead::Ending::Complete;
}

// Whether every LF of the file follows a CR, and at least one does. A file that was not sent
// through a text-mode transfer shows a bare LF within its first few hundred bytes of compressed
// data, so this stops early for it.
bool OnlyCrLf(ScanSource& source, RunCheck run_flag, bool& stopped) {
  bool any = false;
  const bool whole = ForEachChunk(
      source, run_flag, stopped,
      [&any](const unsigned char* data, size_t size, unsigned char before) {
        for (const unsigned char* lf = data;
             (lf = static_cast<const unsigned char*>(std::memchr(lf, '\n', size - (lf - data))));
             ++lf) {
          if ((lf == data ? before : lf[-1]) != '\r') {
            return false;
          }
          any = true;
          if (lf + 1 == data + size) {
            break;
          }
        }
        return true;
      });
  return whole && any;
}

// The last end record of the file, if any lies where one can.
std::optional<uint64_t> LastEndRecord(ScanSource& source) {
  const uint64_t from = source.Length() > kEndRecordReach ? source.Length() - kEndRecordReach : 0;
  std::string tail(static_cast<size_t>(source.Length() - from), '\0');
  if (source.ReadAt(from, tail.data(), tail.size()) != static_cast<ssize_t>(tail.size())) {
    return std::nullopt;
  }
  for (size_t i = tail.size() >= 4 ? tail.size() - 4 + 1 : 0; i-- > 0;) {
    if (zip::ReadLe32(reinterpret_cast<const unsigned char*>(tail.data()) + i) ==
            zip::kEndRecordSignature &&
        IsEndRecordAt(source, from + i)) {
      return from + i;
    }
  }
  return std::nullopt;
}

// Whether the file's records fit as they stand: its end record's directory ends where the
// record begins, or, without an end record, the first entry's data ends at a record.
bool RecordsFit(ScanSource& source, RunCheck run_flag) {
  if (std::optional<uint64_t> end = LastEndRecord(source)) {
    unsigned char record[zip::end_record::kFixedSize];
    if (source.ReadAt(*end, record, sizeof record) != static_cast<ssize_t>(sizeof record)) {
      return false;
    }
    const uint64_t size = zip::ReadLe32(record + zip::end_record::kDirectorySize);
    const uint64_t offset = zip::ReadLe32(record + zip::end_record::kDirectoryOffset);
    if (size != zip::kZip64Marker && offset != zip::kZip64Marker) {
      return offset + size == *end;
    }
  }
  auto hit = source.FindRecord(0, ScanSource::kLocalHeaders, run_flag);
  if (!hit) {
    return false;
  }
  std::optional<LocalHeader> header = ReadLocalHeader(source, hit->offset);
  if (!header || header->compressed_size == 0 || header->compressed_size == zip::kZip64Marker) {
    return false;
  }
  return IsRecordBoundary(source, header->DataOffset() + header->compressed_size);
}

// Writes the file with every CR LF made LF to `fd`; 0, or why not.
int WriteUndone(ScanSource& source, RunCheck run_flag, int fd, uint64_t& length, bool& stopped) {
  SpaceMeteredWriter writer(fd);
  std::string out;
  out.reserve(kSalvageChunk);
  int error = 0;
  bool pending_cr = false;
  length = 0;
  const bool whole = ForEachChunk(source, run_flag, stopped,
                                  [&](const unsigned char* data, size_t size, unsigned char) {
                                    out.clear();
                                    for (size_t i = 0; i < size; ++i) {
                                      if (pending_cr) {
                                        pending_cr = false;
                                        if (data[i] != '\n') {
                                          out.push_back('\r');
                                        }
                                      }
                                      // A CR is dropped when an LF follows it; one that ends the
                                      // chunk waits for the chunk after it, whose first byte tells.
                                      if (data[i] == '\r' && i + 1 == size) {
                                        pending_cr = true;
                                        continue;
                                      }
                                      if (data[i] == '\r' && data[i + 1] == '\n') {
                                        continue;
                                      }
                                      out.push_back(static_cast<char>(data[i]));
                                    }
                                    length += out.size();
                                    return writer.Write(out.data(), out.size(), error);
                                  });
  if (whole && pending_cr) {
    ++length;
    if (!writer.Write("\r", 1, error)) {
      return error;
    }
  }
  if (!whole && error == 0 && !stopped) {
    error = EIO;
  }
  return error;
}

}  // namespace

TextModeUndo UndoTextModeTransfer(ScanSource& source, RunCheck run_flag) {
  TextModeUndo result;
  if (!OnlyCrLf(source, run_flag, result.stopped) ||
      !source.FindRecord(0, ScanSource::kLocalHeaders, run_flag) || RecordsFit(source, run_flag)) {
    return result;
  }
  result.damaged = true;
  std::error_code error;
  std::optional<TempFile> temp = CreateOpcTempFile(TempFolder(), error);
  if (!temp) {
    result.error = error.value();
    return result;
  }
  // Unnamed at once: nothing is left behind, whatever ends the process.
  ::unlink(temp->path.c_str());
  uint64_t length = 0;
  result.error = WriteUndone(source, run_flag, temp->fd.Get(), length, result.stopped);
  if (result.error == 0 && !result.stopped) {
    result.undone = UndoneTransfer{std::move(temp->fd), length};
  }
  return result;
}

}  // namespace zizo
