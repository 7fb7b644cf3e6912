// Making a salvaged work folder open as a presentation.
#include "completion/package_completion.h"

#include "completion/content_types_completion.h"
#include "completion/design_completion.h"
#include "completion/package_parts.h"
#include "completion/presentation_rebuild.h"
#include "completion/relationship_completion.h"
#include "completion/slide_places.h"

namespace zizo {

PackageCompletion CompletePackage(const std::string& workFolder) {
  using namespace completion;
  PackageCompletion result;
  const std::filesystem::path folder(workFolder);
  PartList parts = ListParts(folder);
  CompleteDesign(folder, parts, result);
  RebuildPresentation(folder, parts, result);
  KeepSlidePlaces(folder, parts, result);
  CompleteRelationships(folder, parts, result);
  CompleteContentTypes(folder, parts, result);
  return result;
}

}  // namespace zizo
