// Fixed texts of the job log shared by the jobs.
#pragma once

#include <string>

namespace zizo {

// Ends each file's block of log lines: 85 asterisks.
inline const std::string kFileSeparator = std::string(85, '*') + "\r\n";
// Ends a job: 64 underscores and an empty line.
inline const std::string kJobSeparator = std::string(64, '_') + "\r\n\r\n";

}  // namespace zizo
