// What a part of a deck is to a user.
#include "jobs/shown_kind.h"

#include "package/media_files.h"
#include "salvage/part_kind.h"

namespace zizo {

namespace {

bool StartsWith(const std::string& name, const char* head) {
  return name.rfind(head, 0) == 0;
}

// The type's last segment: ".../relationships/image" gives "image".
std::string LastSegment(const std::string& type) {
  const size_t slash = type.rfind('/');
  return slash == std::string::npos ? type : type.substr(slash + 1);
}

}  // namespace

ShownKind ShownKindOfPart(const std::string& part) {
  const std::string name = RelationshipKey(part);
  if (StartsWith(name, "ppt/charts/"))
    return StartsWith(name, "ppt/charts/chart") ? ShownKind::Chart : ShownKind::Other;
  // A diagram is five parts; its data part stands for it.
  if (StartsWith(name, "ppt/diagrams/"))
    return StartsWith(name, "ppt/diagrams/data") ? ShownKind::Diagram : ShownKind::Other;
  if (!StartsWith(name, "ppt/"))
    return ShownKind::Other;  // the package's own preview picture is no part of a slide
  if (StartsWith(name, "ppt/notesslides/"))
    return ShownKind::Notes;
  if (StartsWith(name, "ppt/embeddings/"))
    return ShownKind::Embedded;
  if (IsSoundOrMovieFile(name))
    return ShownKind::SoundOrMovie;
  return IsPictureFile(name) ? ShownKind::Picture : ShownKind::Other;
}

ShownKind KindOfRelationship(const std::string& type, const std::string& target) {
  const std::string last = LastSegment(type);
  if (last == "image")
    return ShownKind::Picture;
  if (last == "chart" || last == "chartEx")
    return ShownKind::Chart;
  if (StartsWith(last, "diagram"))
    return last == "diagramData" ? ShownKind::Diagram : ShownKind::Other;
  if (last == "audio" || last == "video" || last == "media")
    return ShownKind::SoundOrMovie;
  if (last == "oleObject" || last == "package")
    return ShownKind::Embedded;
  if (last == "notesSlide")
    return ShownKind::Notes;
  return last == "slideLayout" ? ShownKind::Other : ShownKindOfPart(target);
}

}  // namespace zizo
