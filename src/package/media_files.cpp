// Pictures of a repaired presentation.
#include "package/media_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "platform/atomic_file.h"
#include "platform/entry_path.h"
#include "platform/exclusive_file.h"
#include "platform/file_io.h"
#include "platform/folder_listing.h"

namespace zizo {

namespace {

// Calls `on_file` for every file below `folder`, depth first in listing order, while
// `keep_going` says so (asked before each item and before descending).
void WalkFiles(const std::string& folder, const std::function<void(const std::string&)>& on_file,
               const std::function<bool()>& keep_going) {
  for (const FolderItem& item : ListFolder(folder)) {
    if (!keep_going()) {
      return;
    }
    const std::string path = folder + "/" + item.name;
    if (item.kind == ItemKind::Folder) {
      WalkFiles(path, on_file, keep_going);
    } else if (item.kind == ItemKind::File) {
      on_file(path);
    }
  }
}

// Copies `from` as `name` into the folder open as `folder_fd`, never through a link there; the
// copy takes its name only once it is complete. errno of the failure, or 0.
int CopyFile(const std::string& from, int folder_fd, const std::string& name) {
  ExclusiveFile source;
  std::error_code error;
  if (!source.Open(from, error, FileSharing::Readers)) {
    return error.value();
  }
  std::unique_ptr<AtomicFile> copy = AtomicFile::Create(folder_fd, name, error);
  if (!copy) {
    return error.value();
  }
  std::vector<char> buffer(256 * 1024);
  uint64_t offset = 0;
  ssize_t got;
  while ((got = ReadFullyAt(source.Fd(), buffer.data(), buffer.size(), offset)) > 0) {
    if (!WriteFully(copy->Fd(), buffer.data(), static_cast<size_t>(got))) {
      return errno;
    }
    offset += static_cast<uint64_t>(got);
  }
  if (got < 0) {
    return errno;
  }
  return copy->Commit(error) ? 0 : error.value();
}

// The extension of `path`'s file name in lower case; empty when it has none.
std::string ExtensionOf(std::string_view path) {
  std::string name = FileNamePart(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    return {};
  }
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// A file the deck embeds (a workbook, a document, an object) keeps its own folder.
bool IsEmbeddedFile(std::string_view relativePath) {
  constexpr std::string_view kEmbeddings = "ppt/embeddings/";
  return relativePath.size() > kEmbeddings.size() &&
         relativePath.substr(0, kEmbeddings.size()) == kEmbeddings;
}

// Copies every file below `sourceFolder` for which `wanted` holds into the folder open as
// `folder_fd`, side by side.
FilesCopied CopyFilesWhere(const std::string& sourceFolder, int folder_fd,
                           const std::function<bool(std::string_view)>& wanted) {
  FilesCopied copied;
  WalkFiles(
      sourceFolder,
      [&](const std::string& path) {
        if (!wanted(path)) {
          return;
        }
        if (const int error = CopyFile(path, folder_fd, FileNamePart(path)); error != 0) {
          copied.failures.push_back({path.substr(sourceFolder.size() + 1), error});
        } else {
          ++copied.copied;
        }
      },
      [] { return true; });
  return copied;
}

}  // namespace

bool IsPictureFile(std::string_view path) {
  const std::string extension = ExtensionOf(path);
  // The kinds a deck shows as pictures: the raster and vector formats its pictures come in.
  for (const char* known : {"jpg", "bmp", "png", "gif", "emf", "jpeg", "wmf", "tif", "tiff", "svg",
                            "wdp", "jxr", "ico", "pict", "pct", "emz", "wmz"}) {
    if (extension == known) {
      return true;
    }
  }
  // A page of a document placed as a picture lives among the deck's media; elsewhere a PDF is
  // an embedded file.
  constexpr std::string_view kMedia = "/ppt/media/";
  return extension == "pdf" && path.find(kMedia) != std::string_view::npos;
}

bool IsSoundOrMovieFile(std::string_view path) {
  const std::string extension = ExtensionOf(path);
  for (const char* known : {"wav", "mp3", "m4a", "wma", "aac", "aif", "aiff", "mid", "midi", "mp4",
                            "m4v", "mov", "avi", "wmv", "mpg", "mpeg", "asf", "swf"}) {
    if (extension == known) {
      return true;
    }
  }
  return false;
}

bool IsUsableWithoutTheDeck(std::string_view relativePath) {
  return IsPictureFile(relativePath) || IsSoundOrMovieFile(relativePath) ||
         IsEmbeddedFile(relativePath);
}

std::vector<PartFailure> CopyMediaFiles(const std::string& sourceFolder, int mediaFolderFd) {
  return CopyFilesWhere(sourceFolder, mediaFolderFd, IsPictureFile).failures;
}

FilesCopied CopyUsableFiles(const std::string& sourceFolder, int mediaFolderFd) {
  return CopyFilesWhere(sourceFolder, mediaFolderFd, [&](std::string_view path) {
    return IsUsableWithoutTheDeck(path.substr(sourceFolder.size() + 1));
  });
}

UsableFiles CountUsableFiles(const std::string& folder) {
  UsableFiles found;
  WalkFiles(
      folder,
      [&](const std::string& path) {
        const std::string_view relative = std::string_view(path).substr(folder.size() + 1);
        if (IsPictureFile(relative))
          ++found.pictures;
        else if (IsSoundOrMovieFile(relative))
          ++found.soundsAndMovies;
        else if (IsEmbeddedFile(relative))
          ++found.embedded;
      },
      [] { return true; });
  return found;
}

UniqueFd OpenMediaFolder(const std::string& mediaFolder, int& error) {
  if (::mkdir(mediaFolder.c_str(), 0777) != 0 && errno != EEXIST) {
    error = errno;
    return UniqueFd();
  }
  UniqueFd folder(::open(mediaFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  error = folder.Valid() ? 0 : errno;
  struct stat st {};
  if (error == ENOTDIR && ::lstat(mediaFolder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    error = ELOOP;  // what the open of a link with O_DIRECTORY says is less plain
  }
  return folder;
}

int CopyMediaFiles(const std::string& sourceFolder, const std::string& mediaFolder) {
  int error = 0;
  UniqueFd folder = OpenMediaFolder(mediaFolder, error);
  return folder.Valid() && CopyMediaFiles(sourceFolder, folder.Get()).empty() ? 1 : 0;
}

std::string FirstPictureBelow(const std::string& folder) {
  std::string found;
  WalkFiles(
      folder,
      [&](const std::string& path) {
        if (found.empty() && IsPictureFile(path)) {
          found = path;
        }
      },
      [&] { return found.empty(); });
  return found;
}

}  // namespace zizo
