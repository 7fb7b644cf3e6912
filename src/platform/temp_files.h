// The user's temporary-files folder and the inflater's scratch files in it.
#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/unique_fd.h"

namespace zizo {

// The temporary-files folder (honours TMPDIR); /tmp when it cannot be determined.
std::filesystem::path TempFolder();

struct TempFile {
  std::filesystem::path path;
  UniqueFd fd;  // open for reading and writing, positioned at 0
};

// Creates a new, empty file "OPC" + hexadecimal digits + ".tmp" in `folder` (O_EXCL, mode
// 0600). Nothing is returned when no such file can be made.
std::optional<TempFile> CreateOpcTempFile(const std::filesystem::path& folder,
                                          std::error_code& error);

// Closes and deletes `temp`.
void DiscardTempFile(TempFile& temp);

}  // namespace zizo
