// What a completed work folder holds as a user sees a deck.
#include "completion/deck_contents.h"

#include <filesystem>
#include <set>

#include "completion/package_parts.h"
#include "xml/part_names.h"
#include "xml/xml_document.h"

namespace zizo {

namespace fs = std::filesystem;
using completion::Relationship;
using completion::RelationshipsOf;

namespace {

// The target of the first officeDocument relationship in the root relationships that has a
// non-empty target; otherwise the default presentation part.
std::string MainPart(const fs::path& folder) {
  XmlDoc rels = ReadXmlFile((folder / completion::kRootRels).string());
  for (const Relationship& rel : RelationshipsOf(rels.get(), "")) {
    if (rel.type == completion::kOfficeDocumentRel && !rel.target.empty())
      return rel.target;
  }
  return completion::kPresentation;
}

std::vector<SlideLink> LinksOf(const fs::path& folder, const std::string& slide) {
  std::vector<SlideLink> links;
  // Each relationship of the slide that has a target becomes a link, kept in the order the slide's
  // relationships part lists them.
  XmlDoc rels = ReadXmlFile((folder / RelsPartOf(slide)).string());
  for (const Relationship& rel : RelationshipsOf(rels.get(), slide)) {
    if (!rel.target.empty())
      links.push_back({rel.type, rel.target});
  }
  return links;
}

}  // namespace

DeckContents ReadDeckContents(const std::string& workFolder) {
  const fs::path folder(workFolder);
  DeckContents deck;
  const std::string main = MainPart(folder);
  XmlDoc presentation = ReadXmlFile((folder / main).string());
  xmlNode* root = presentation ? xmlDocGetRootElement(presentation.get()) : nullptr;
  // An unreadable or malformed presentation gives an empty deck, not an error.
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
      // A list entry names its slide only through this relationship id, which is matched against
      // the presentation's relationships.
      const std::string id = AttributeText(entry, "id", completion::kRNs);
      for (const Relationship& rel : listed) {
        // A target that is not a regular file in the folder is passed over, so a lost slide takes
        // no number.
        if (rel.id != id || rel.target.empty() || !fs::is_regular_file(folder / rel.target))
          continue;
        // The break keeps each list entry to at most one slide, and `seen` counts a part named
        // twice only once.
        if (seen.insert(rel.target).second)
          deck.slides.push_back({rel.target, LinksOf(folder, rel.target)});
        break;
      }
    }
  }
  return deck;
}

}  // namespace zizo
