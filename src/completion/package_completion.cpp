// Making a salvaged work folder open as a presentation.
#include "completion/package_completion.h"

#include <algorithm>

#include "completion/content_types_completion.h"
#include "completion/design_completion.h"
#include "completion/lost_references.h"
#include "completion/package_parts.h"
#include "completion/parts_the_deck_had.h"
#include "completion/presentation_rebuild.h"
#include "completion/relationship_completion.h"
#include "completion/slide_places.h"

namespace zizo {

// Parts follow edit order and may repeat when one part has several edits of `kind`.
std::vector<std::string> PackageCompletion::PartsOf(EditKind kind) const {
  std::vector<std::string> parts;
  for (const CompletionEdit& edit : edits) {
    if (edit.kind == kind)
      parts.push_back(edit.part);
  }
  return parts;
}

int PackageCompletion::Count(EditKind kind) const {
  return static_cast<int>(std::count_if(
      edits.begin(), edits.end(), [kind](const CompletionEdit& e) { return e.kind == kind; }));
}

PackageCompletion CompletePackage(const std::string& workFolder, const std::set<std::string>& lost,
                                  const std::string& fileName, bool damaged) {
  using namespace completion;
  PackageCompletion result;
  // Every step shares this one FolderEdits, so its part list, and the edits and failures in
  // `result`, build up across the steps in call order.
  FolderEdits folder{std::filesystem::path(workFolder), result};
  // Taken before any step writes, so that PartsLostAndWrittenAnew judges against what the folder
  // itself named.
  const std::set<std::string> named = PartsNamedByTheFolder(folder);
  // Any lost part also counts as damage, so the design is completed even when the caller passed
  // damaged as false.
  CompleteDesign(folder, damaged || !lost.empty());
  KeepLostSlidePlaces(folder, lost);
  RebuildPresentation(folder);
  KeepSlidePlaces(folder);
  CompleteRelationships(folder);
  KeepLostReferencesVisible(folder);
  CompleteContentTypes(folder, fileName);
  result.lostAndWrittenAnew = PartsLostAndWrittenAnew(result.edits, named);
  return result;
}

}  // namespace zizo
