// The built-in "[Content_Types].xml" and the step that keeps or writes it.
#include "workspace/content_types.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/file_io.h"
#include "platform/unique_fd.h"
#include "workspace/content_types_template.h"

namespace zizo {

namespace {

// A regular file of at least the template's size that can be opened for reading.
bool IsLongEnough(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat st {};
  return fd.Valid() && ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<uint64_t>(st.st_size) >= kContentTypesTemplateSize;
}

}  // namespace

std::string_view ContentTypesTemplate() {
  return std::string_view(reinterpret_cast<const char*>(kContentTypesTemplateBytes),
                          sizeof kContentTypesTemplateBytes);
}

WriteResult WriteContentTypes(const std::string& workFolder) {
  const std::filesystem::path path = std::filesystem::path(workFolder) / kContentTypesName;
  if (IsLongEnough(path)) {
    return {};
  }
  std::error_code error;
  std::unique_ptr<AtomicFile> file = AtomicFile::Create(path, error);
  if (!file) {
    return {error.value()};
  }
  std::string_view bytes = ContentTypesTemplate();
  if (!WriteFully(file->Fd(), bytes.data(), bytes.size())) {
    return {errno};
  }
  // Committing replaces a shorter salvaged file; a folder of that name stays and fails here.
  return {file->Commit(error) ? 0 : error.value()};
}

}  // namespace zizo
