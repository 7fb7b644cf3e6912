// The work root as the commands and jobs use it.
#include "jobs/work_root.h"

#include "platform/private_folder.h"
#include "workspace/workspace.h"

namespace zizo {

std::string JobWorkRoot(const JobParams& params) {
  return params.work_root.empty() ? WorkRootPath() : params.work_root;
}

void DeleteWorkRoot(ViewOps& view, const std::string& root) {
  if (!IsOwnFolder(root)) {
    return;
  }
  view.SetPreview(std::string(), kPreviewPicture);
  DeleteOwnFolder(root);
}

}  // namespace zizo
