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

// Creates a new hidden file next to `final_path` to be renamed over it once complete, so the
// final name only ever holds a whole file.
std::optional<TempFile> CreateTempBeside(const std::filesystem::path& final_path,
                                         std::error_code& error);

// Renames `temp` to `final_path` (replacing a file there); on failure the temporary file is
// deleted. Either way `temp` is closed afterwards.
bool CommitTempFile(TempFile& temp, const std::filesystem::path& final_path);

// Closes and deletes `temp`.
void DiscardTempFile(TempFile& temp);

}  // namespace zizo
