// The operating system's own text for an error number.
#include "platform/os_error.h"

namespace zizo {

std::string OsErrorText(int error_number) {
  return std::error_code(error_number, std::system_category()).message();
}

std::string OsErrorText(const std::error_code& error) {
  return error.message();
}

}  // namespace zizo
