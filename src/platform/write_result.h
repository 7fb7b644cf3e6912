// What a write came to: true when it was done; otherwise the errno of what failed, to be said.
#pragma once

namespace zizo {

struct [[nodiscard]] WriteResult {
  int error = 0;
  explicit operator bool() const { return error == 0; }
};

}  // namespace zizo
