// Telling what a transfer left around or across a package.
#include "salvage/transfer_marks.h"

#include <algorithm>
#include <string_view>

#include "zip/entry_data.h"
#include "zip/local_header.h"
#include "zip/zip_format.h"

namespace zizo {

namespace {

// A server's headers fit in this; a response whose blank line comes later is not one.
constexpr size_t kLargestHeaders = 16u << 10;
constexpr size_t kLongestStatusLine = 120;
// Deflated data of this many bytes without a byte over 0x7F does not happen by chance.
constexpr uint64_t kSmallestTellingFile = 1024;
constexpr int kHeadersLookedAt = 16;

std::string ReadHead(ScanSource& source, size_t size) {
  std::string head(static_cast<size_t>(std::min<uint64_t>(source.Length(), size)), '\0');
  const ssize_t read = source.ReadAt(0, head.data(), head.size());
  head.resize(read < 0 ? 0 : static_cast<size_t>(read));
  return head;
}

bool LooksLikeText(std::string_view bytes) {
  return !bytes.empty() && std::all_of(bytes.begin(), bytes.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x20 && byte != 0x7F) || byte == '\t' || byte == '\n' || byte == '\r';
  });
}

// Where the text after the package's end record begins, when text follows it.
std::optional<uint64_t> PageAfterEndRecord(ScanSource& source, RunCheck run_flag) {
  const uint64_t length = source.Length();
  const uint64_t reach = zip::end_record::kFixedSize + 0xFFFF + 4096;
  const uint64_t from = length > reach ? length - reach : 0;
  std::optional<uint64_t> last;
  for (uint64_t at = from;;) {
    std::optional<ScanSource::Hit> hit = source.FindRecord(at, ScanSource::kEndRecords, run_flag);
    if (!hit) {
      break;
    }
    last = hit->offset;
    at = hit->offset + 1;
  }
  if (!last) {
    return std::nullopt;
  }
  unsigned char record[zip::end_record::kFixedSize];
  if (source.ReadAt(*last, record, sizeof record) != sizeof record) {
    return std::nullopt;
  }
  const uint64_t end = *last + sizeof record + zip::ReadLe16(record + 20);
  if (end >= length) {
    return std::nullopt;
  }
  std::string after(static_cast<size_t>(std::min<uint64_t>(length - end, 512)), '\0');
  if (source.ReadAt(end, after.data(), after.size()) != static_cast<ssize_t>(after.size()) ||
      !LooksLikeText(after)) {
    return std::nullopt;
  }
  return end;
}

std::optional<WebResponse> ReadWebResponse(ScanSource& source, RunCheck run_flag) {
  const std::string head = ReadHead(source, kLargestHeaders);
  if (head.compare(0, 5, "HTTP/") != 0) {
    return std::nullopt;
  }
  size_t blank = head.find("\r\n\r\n");
  size_t after = blank + 4;
  if (blank == std::string::npos) {
    blank = head.find("\n\n");
    after = blank + 2;
  }
  if (blank == std::string::npos || !LooksLikeText(std::string_view(head).substr(0, blank))) {
    return std::nullopt;
  }
  unsigned char signature[4];
  if (source.ReadAt(after, signature, 4) != 4 ||
      zip::ReadLe32(signature) != zip::kLocalHeaderSignature) {
    return std::nullopt;
  }
  WebResponse response;
  response.statusLine = head.substr(0, std::min({head.find_first_of("\r\n"), kLongestStatusLine}));
  // Said in the log as it stands, so only printable ASCII of it.
  for (char& c : response.statusLine) {
    const auto byte = static_cast<unsigned char>(c);
    c = byte >= 0x20 && byte <= 0x7E ? c : '?';
  }
  response.headersEnd = after;
  response.pageAt = PageAfterEndRecord(source, run_flag);
  return response;
}

// Whether one of the file's first local headers says its data is deflated.
bool HoldsDeflatedData(ScanSource& source, RunCheck run_flag) {
  uint64_t at = 0;
  for (int count = 0; count < kHeadersLookedAt; ++count) {
    std::optional<ScanSource::Hit> hit = source.FindRecord(at, ScanSource::kLocalHeaders, run_flag);
    if (!hit) {
      return false;
    }
    std::optional<LocalHeader> header = ReadLocalHeader(source, hit->offset);
    if (header && header->method == zip::kMethodDeflated) {
      return true;
    }
    at = hit->offset + 1;
  }
  return false;
}

// Whether no byte of the file is over 0x7F although it holds deflated data. Any other file shows
// such a byte within its first few hundred, so the read stops there, before any header is read.
bool HighBitCleared(ScanSource& source, RunCheck run_flag) {
  if (source.Length() < kSmallestTellingFile) {
    return false;
  }
  bool high = false;
  const DataRead read = CopyData(
      source, 0, source.Length(),
      [&high](const unsigned char* data, size_t size) {
        high = std::any_of(data, data + size, [](unsigned char byte) { return byte > 0x7F; });
        return !high;
      },
      run_flag);
  return !high && read.ending == DataRead::Ending::Complete && HoldsDeflatedData(source, run_flag);
}

}  // namespace

TransferMarks ReadTransferMarks(ScanSource& source, RunCheck run_flag) {
  TransferMarks marks;
  marks.webResponse = ReadWebResponse(source, run_flag);
  marks.highBitCleared = HighBitCleared(source, run_flag);
  return marks;
}

}  // namespace zizo
