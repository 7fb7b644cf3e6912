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

// A new file in `folder` with no name, open for reading and writing, gone once closed: where a
// kill leaves nothing behind. Where the file system has no unnamed files, it is made with a
// name and unlinked at once. Nothing (errno in `error`) when no such file can be made.
UniqueFd CreateScratchFile(const std::filesystem::path& folder, int& error);

}  // namespace zizo
