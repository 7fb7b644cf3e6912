// Making a salvaged work folder open as a presentation.
#include "engine/package_completion.h"

#include "engine/content_types_completion.h"
#include "engine/design_completion.h"
#include "engine/package_parts.h"
#include "engine/presentation_rebuild.h"
#include "engine/relationship_completion.h"
#include "engine/slide_places.h"

namespace zizo {

// The parts are listed once, and every step below works on that same list and adds to `result`.
// The steps run in this fixed order, with relationships and then content types completed last.
PackageCompletion CompletePackage(const std::string& workFolder) {
  using namespace package;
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
