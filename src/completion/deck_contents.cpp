// What a completed work folder holds as a user sees a deck.
#include "completion/deck_contents.h"

#include <filesystem>
#include <set>

#include "completion/package_parts.h"
#include "completion/part_content_types.h"
#include "xml/part_names.h"
#include "xml/xml_document.h"

namespace zizo {

namespace fs = std::filesystem;
using completion::Relationship;
using completion::RelationshipsOf;

namespace {

bool EndsWithAny(const std::string& name, std::initializer_list<const char*> endings) {
  for (const char* ending : endings) {
    const std::string_view tail(ending);
    if (name.size() >= tail.size() &&
        name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
      return true;
  }
  return false;
}

bool StartsWith(const std::string& name, const char* head) {
  return name.rfind(head, 0) == 0;
}

// The type's last segment: ".../relationships/image" gives "image".
std::string LastSegment(const std::string& type) {
  const size_t slash = type.rfind('/');
  return slash == std::string::npos ? type : type.substr(slash + 1);
}

std::string MainPart(const fs::path& folder) {
  XmlDoc rels = ReadXmlFile((folder / completion::kRootRels).string());
  for (const Relationship& rel : RelationshipsOf(rels.get(), "")) {
    if (rel.type == completion::kOfficeDocumentRel && !rel.target.empty())
      return rel.target;
  }
  return completion::kPresentation;
}

std::vector<ShownPart> ShownBy(const fs::path& folder, const std::string& slide) {
  std::vector<ShownPart> shows;
  XmlDoc rels = ReadXmlFile((folder / RelsPartOf(slide)).string());
  std::set<std::string> seen;
  for (const Relationship& rel : RelationshipsOf(rels.get(), slide)) {
    const ShownKind kind = KindOfRelationship(rel.type, rel.target);
    if (kind == ShownKind::Other || rel.target.empty() || !seen.insert(rel.target).second)
      continue;
    shows.push_back({kind, rel.target});
  }
  return shows;
}

}  // namespace

ShownKind ShownKindOfPart(const std::string& part) {
  const std::string name = AsciiLower(part);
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
  if (EndsWithAny(name, {".mp3", ".wav", ".wma", ".m4a", ".aac", ".mid", ".midi", ".mp4", ".m4v",
                         ".mov", ".avi", ".wmv", ".mpg", ".mpeg", ".asf", ".swf"}))
    return ShownKind::SoundOrMovie;
  if (EndsWithAny(name, {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".tif", ".tiff", ".emf", ".wmf",
                         ".svg", ".wdp", ".jxr", ".ico", ".pict", ".pct"}))
    return ShownKind::Picture;
  return ShownKind::Other;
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

DeckContents ReadDeckContents(const std::string& workFolder) {
  const fs::path folder(workFolder);
  DeckContents deck;
  const std::string main = MainPart(folder);
  XmlDoc presentation = ReadXmlFile((folder / main).string());
  xmlNode* root = presentation ? xmlDocGetRootElement(presentation.get()) : nullptr;
  if (root == nullptr)
    return deck;
  XmlDoc rels = ReadXmlFile((folder / RelsPartOf(main)).string());
  const std::vector<Relationship> listed = RelationshipsOf(rels.get(), main);
  std::set<std::string> seen;
  for (xmlNode* list = root->children; list != nullptr; list = list->next) {
    if (!IsElement(list, "sldIdLst"))
      continue;
    for (xmlNode* entry = list->children; entry != nullptr; entry = entry->next) {
      if (!IsElement(entry, "sldId"))
        continue;
      const std::string id = AttributeText(entry, "id", completion::kRNs);
      for (const Relationship& rel : listed) {
        if (rel.id != id || rel.target.empty() || !fs::is_regular_file(folder / rel.target))
          continue;
        if (seen.insert(rel.target).second)
          deck.slides.push_back({rel.target, ShownBy(folder, rel.target)});
        break;
      }
    }
  }
  return deck;
}

}  // namespace zizo
