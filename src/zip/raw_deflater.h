// The zlib state of one raw-deflate compression (no zlib header or trailer, 32 KiB window, the
// default memory level and strategy), released however the compression ends.
#pragma once

#include <zlib.h>

namespace zizo {

class RawDeflater {
 public:
  explicit RawDeflater(int level) {
    ok_ = deflateInit2(&z_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~RawDeflater() {
    if (ok_) {
      deflateEnd(&z_);
    }
  }
  RawDeflater(const RawDeflater&) = delete;
  RawDeflater& operator=(const RawDeflater&) = delete;

  bool ok() const { return ok_; }
  z_stream& z() { return z_; }

 private:
  z_stream z_{};
  bool ok_ = false;
};

}  // namespace zizo
