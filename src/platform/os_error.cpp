// The operating system's own text for an error number.
#include "platform/os_error.h"

#include <cerrno>

#include "platform/space_reserve.h"

namespace zizo {

std::string OsErrorText(int error_number) {
  // The free-space reserve number gets its own text ahead of the system category's lookup.
  if (error_number == kErrFreeSpaceReserve) {
    return "writing it would leave too little free space on the disk";
  }
  return std::error_code(error_number, std::system_category()).message();
}

std::string OsErrorText(const std::error_code& error) {
  return error.message();
}

// Errors a name asks for, such as ENAMETOOLONG or EILSEQ, are not listed and give false, as does
// any other number.
bool IsMachineFailure(int error_number) {
  switch (error_number) {
    case ENOSPC:
    case EDQUOT:
    case EIO:
    case EACCES:
    case EPERM:
    case EROFS:
    case EFBIG:
    case ENOMEM:
    case EMFILE:
    case ENFILE:
    case kErrFreeSpaceReserve:
      return true;
    default:
      return false;
  }
}

}  // namespace zizo
