// The preview of a repaired row.
#include "jobs/preview.h"

#include <sys/stat.h>

#include "package/media_files.h"

namespace zizo {

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool HasPreviewPicture(const std::string& folder) {
  return Exists(folder + "/Thumbnails/thumbnail.png") || !FirstPictureBelow(folder).empty();
}

int FindPreviewImage(ViewOps& view, const std::string& folder, int32_t& previewFound) {
  if (previewFound == 0) {
    const std::string picture = FirstPictureBelow(folder);
    if (!picture.empty()) {
      view.SetPreview(picture, kPreviewPicture);
      previewFound = 1;
    }
  }
  return previewFound == 1 ? 1 : 0;
}

int OnPreviewItem(ViewOps& view, int row, const std::string& workRoot, int32_t& previewFound) {
  previewFound = 0;
  if (row < 0) {
    return 1;
  }
  if (!IsFolder(workRoot)) {
    view.SetPreview(std::string(), kPreviewNotRepaired);
    return 0;
  }
  // The folder the row was repaired into. A row never repaired, stopped or failed has none:
  // the preview says it is not repaired rather than that it holds no picture.
  // One that was not repaired but keeps what survived has no presentation to show either.
  const std::string folder = view.RowWorkFolder(row);
  if (folder.empty() || view.RowData(row) == kRowSurvivorsOnly) {
    view.SetPreview(std::string(), kPreviewNotRepaired);
    return 0;
  }
  const std::string thumbnail = folder + "/Thumbnails/thumbnail.png";
  if (Exists(thumbnail)) {
    view.SetPreview(thumbnail, kPreviewPicture);
    return 1;
  }
  if (FindPreviewImage(view, folder, previewFound) == 1) {
    previewFound = 0;
    return 1;
  }
  view.SetPreview(std::string(), kPreviewNoPicture);
  return 0;
}

}  // namespace zizo
