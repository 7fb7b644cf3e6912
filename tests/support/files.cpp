// File helpers for tests.
#include "support/files.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zizo::testing {

TempDir::TempDir() {
  // mkdtemp replaces the trailing six X's in place, so the pattern string itself becomes the new
  // folder's path; the folder lies under the system temp path, which on POSIX follows TMPDIR (see
  // ScopedTmpDir).
  std::string pattern = (std::filesystem::temp_directory_path() / "zizo-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Owner rights are added back first so that folders a test made read-only can still be emptied;
  // the error_code overloads report failures into `ignored` instead of throwing from the
  // destructor.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

ScopedTmpDir::ScopedTmpDir(const std::filesystem::path& folder) {
  const char* old = std::getenv("TMPDIR");
  // had_previous_ tells an unset TMPDIR from one set to the empty string, so the destructor can
  // restore either case exactly.
  had_previous_ = old != nullptr;
  previous_ = old ? old : "";
  ::setenv("TMPDIR", folder.c_str(), 1);
}

ScopedTmpDir::~ScopedTmpDir() {
  if (had_previous_) {
    ::setenv("TMPDIR", previous_.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  // Without the signal's default action the write fails with EFBIG instead of ending the
  // process.
  previous_handler_ = ::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit changes; the hard limit read here is written back unchanged, and the old
  // soft value is kept for the destructor.
  struct rlimit limit {};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  previous_soft_ = limit.rlim_cur;
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  struct rlimit limit {};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  // Undoes the constructor in reverse order: the soft limit first, then the SIGXFSZ handler that
  // was in place before.
  limit.rlim_cur = previous_soft_;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, previous_handler_);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  // trunc empties an existing file so it ends up holding exactly `bytes`; the stream state checked
  // after the write catches both a failed open and a failed or short write, such as one cut off by
  // FileSizeLimit.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  // Streaming the whole rdbuf copies the file's bytes unchanged; an empty file gives an empty
  // string.
  s << in.rdbuf();
  return s.str();
}

std::string Incompressible(size_t bytes, uint32_t seed) {
  std::string noise(bytes, '\0');
  uint32_t state = seed;
  for (char& c : noise)
    c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  return noise;
}

std::map<std::string, std::string> ReadTree(const std::filesystem::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) {
      // Keys are relative to `root` with '/' separators, e.g. root/a/b.xml gives "a/b.xml";
      // folders and other non-regular entries are skipped, and the map keeps keys sorted.
      tree[item.path().lexically_relative(root).generic_string()] = ReadFile(item.path());
    }
  }
  return tree;
}

int CountFilesWithPrefix(const std::filesystem::path& folder, const std::string& prefix) {
  int count = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    // rfind starting at position 0 only matches at the very start, so this is a prefix test; the
    // iterator does not descend, and folders count as well as files.
    if (item.path().filename().string().rfind(prefix, 0) == 0)
      ++count;
  }
  return count;
}

}  // namespace zizo::testing
