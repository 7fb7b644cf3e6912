// Folders that only this user may use: the work root lives in a shared temporary folder, so
// it is created 0700 and an existing one is trusted only when it is a real folder of ours.
#pragma once

#include <filesystem>
#include <system_error>

namespace zizo {

// True when `folder` is a folder (not a link to one) owned by the effective user.
bool IsOwnFolder(const std::filesystem::path& folder);

// Creates `folder` with mode 0700, or accepts an existing folder of ours. A symbolic link
// gives ELOOP, another user's folder EPERM, a file ENOTDIR; nothing is changed then.
std::error_code EnsurePrivateFolder(const std::filesystem::path& folder);

}  // namespace zizo
