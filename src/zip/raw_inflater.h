// The zlib state of one raw-deflate inflation (no zlib header or trailer, 32 KiB window),
// released however the inflation ends.
#pragma once

#include <zlib.h>

namespace zizo {

class RawInflater {
 public:
  RawInflater() { ok_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK; }
  ~RawInflater() {
    if (ok_) {
      inflateEnd(&z_);
    }
  }
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;

  bool ok() const { return ok_; }
  z_stream& z() { return z_; }

 private:
  z_stream z_{};
  bool ok_ = false;
};

}  // namespace zizo
