// Marks a transfer leaves around or across a whole package, told from the file's bytes before
// it is scanned: the web server's response a download saved with the package, or the high bit
// a 7-bit transfer cleared in every byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/run_flag.h"
#include "zip/scan_source.h"

namespace zizo {

// An HTTP response saved whole: its status line and headers before the package, and sometimes
// the server's page after it.
struct WebResponse {
  std::string statusLine;          // "HTTP/1.1 200 OK", as printable text
  uint64_t headersEnd = 0;         // the package begins here, after the blank line
  std::optional<uint64_t> pageAt;  // text after the package's end record, to the end of the file
};

struct TransferMarks {
  std::optional<WebResponse> webResponse;
  // No byte of the file is over 0x7F, though it holds deflated data, which always has some.
  bool highBitCleared = false;
};

TransferMarks ReadTransferMarks(ScanSource& source, RunCheck run_flag);

}  // namespace zizo
