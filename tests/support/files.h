// File helpers for tests: a private temporary folder, whole-file reads and writes, and a
// listing of every file below a folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace zizo::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Points TMPDIR at a folder for the life of the object, then restores it.
class ScopedTmpDir {
 public:
  explicit ScopedTmpDir(const std::filesystem::path& folder);
  ~ScopedTmpDir();

 private:
  std::string previous_;
  bool had_previous_;
};

// Limits the size of every file this process writes (RLIMIT_FSIZE) for the life of the object:
// a write past it fails with EFBIG, the way a full disk fails a write, also for root.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  ~FileSizeLimit();

 private:
  uint64_t previous_soft_;
  void (*previous_handler_)(int);
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);
// Relative path ('/'-separated) -> content of every regular file below `root`.
std::map<std::string, std::string> ReadTree(const std::filesystem::path& root);
// Names in `folder` that start with `prefix`.
int CountFilesWithPrefix(const std::filesystem::path& folder, const std::string& prefix);
// `bytes` bytes that deflate cannot shrink, the same for the same `seed`.
std::string Incompressible(size_t bytes, uint32_t seed);

}  // namespace zizo::testing
