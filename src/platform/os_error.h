// The operating system's own text for an error number, as the user sees it in a message box.
#pragma once

#include <string>
#include <system_error>

namespace zizo {

std::string OsErrorText(int error_number);
std::string OsErrorText(const std::error_code& error);

// Whether `error_number` is a failure of the machine (a full or read-only file system, a quota,
// an I/O error, missing permission, a file size limit, memory or descriptors running out, the
// free space a part would have eaten into), rather than something the data being written asked
// for (a name the file system cannot hold).
bool IsMachineFailure(int error_number);

}  // namespace zizo
