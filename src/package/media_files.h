// Pictures of a repaired presentation, found by file name below its work folder: copied into a
// media folder on save, and the first of them offered for the preview. Of a deck that is not
// repaired, the pictures, sounds, movies and embedded files that survived, copied the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/part_failure.h"
#include "platform/unique_fd.h"

namespace zizo {

// A picture is a file whose extension is one a deck's pictures come in (jpg, png, emf, wmf,
// tiff, svg and the like), in any case, or a PDF page placed among the deck's media.
bool IsPictureFile(std::string_view path);
// A sound or a movie, by its extension (wav, mp3, mp4, wmv and the like), in any case.
bool IsSoundOrMovieFile(std::string_view path);

// A file a user can still use when the deck itself is lost: a picture, a sound or a movie (by
// its extension), or a file the deck embeds (below ppt/embeddings/). `relativePath` is
// '/'-separated, relative to the work folder.
bool IsUsableWithoutTheDeck(std::string_view relativePath);

// How many of each kind of such files a work folder holds.
struct UsableFiles {
  int pictures = 0;
  int soundsAndMovies = 0;
  int embedded = 0;
  int Total() const { return pictures + soundsAndMovies + embedded; }
};
UsableFiles CountUsableFiles(const std::string& folder);

// What a copy into a media folder did: how many files it copied, and those it could not (with
// the reason).
struct FilesCopied {
  int copied = 0;
  std::vector<PartFailure> failures;
};

// Makes the media folder `mediaFolder` (the umask decides its mode) unless it is there, and
// opens it without following a link: a link planted there, or a file, is refused with the
// reason in `error` (ELOOP, ENOTDIR).
UniqueFd OpenMediaFolder(const std::string& mediaFolder, int& error);

// Copies every picture below `sourceFolder` into the folder open as `mediaFolderFd`, side by
// side (a later picture of the same name replaces an earlier one), never through a link. The
// pictures that could not be copied (relative to `sourceFolder`) with the reason.
[[nodiscard]] std::vector<PartFailure> CopyMediaFiles(const std::string& sourceFolder,
                                                      int mediaFolderFd);

// Copies every file below `sourceFolder` a user can use without the deck into the folder open
// as `mediaFolderFd`, as CopyMediaFiles copies pictures.
[[nodiscard]] FilesCopied CopyUsableFiles(const std::string& sourceFolder, int mediaFolderFd);

// The same into `mediaFolder`, opened as OpenMediaFolder does: 1 when every picture was
// copied, 0 when the folder could not be opened or a picture could not be copied (the form
// above says which and why).
[[nodiscard]] int CopyMediaFiles(const std::string& sourceFolder, const std::string& mediaFolder);

// The first picture below `folder` (depth first, in listing order); empty when there is none.
std::string FirstPictureBelow(const std::string& folder);

}  // namespace zizo
