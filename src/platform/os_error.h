// The operating system's own text for an error number, as the user sees it in a message box.
#pragma once

#include <string>
#include <system_error>

namespace zizo {

std::string OsErrorText(int error_number);
std::string OsErrorText(const std::error_code& error);

}  // namespace zizo
