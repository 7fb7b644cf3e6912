// Every slide keeps its place in the deck.
#include "completion/slide_places.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "completion/part_content_types.h"
#include "xml/xml_document.h"

namespace zizo::completion {

namespace fs = std::filesystem;

namespace {

// The layout a slide gets when its own is lost: the package's blank layout, else its first.
std::string FallbackLayout(const fs::path& folder, const PartList& parts) {
  const std::vector<std::string> layouts = NumberedParts(parts, "ppt/slideLayouts/", "slideLayout");
  for (const std::string& layout : layouts) {
    XmlDoc doc = ReadXmlFile((folder / layout).string());
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (root != nullptr && AttributeText(root, "type") == "blank")
      return layout;
  }
  return layouts.empty() ? std::string() : layouts.front();
}

// The placeholders of a slide or layout, as (type, index) pairs; a placeholder without a type
// is an object placeholder, one without an index has index 0.
std::vector<std::pair<std::string, std::string>> Placeholders(const fs::path& part) {
  std::vector<std::pair<std::string, std::string>> found;
  // Read as a stream: a slide recovered from a large damaged part may be tens of megabytes.
  const auto placeholders = ReadElements(part.string(), "ph", {"type", "idx"});
  for (const ElementAttributes& ph : placeholders.value_or(std::vector<ElementAttributes>{}))
    found.emplace_back(ph[0].empty() ? "obj" : ph[0], ph[1].empty() ? "0" : ph[1]);
  return found;
}

// The layout whose placeholders fit the slide's best: a slide's placeholders take their place
// and look from the layout placeholders of the same index and type, so a slide that lost its
// relationships is given the layout it most likely had. `fallback` when none fits at all.
std::string BestLayoutFor(const fs::path& folder, const PartList& parts, const std::string& slide,
                          const std::string& fallback) {
  const auto wanted = Placeholders(folder / slide);
  if (wanted.empty())
    return fallback;
  std::string best = fallback;
  int best_score = 0;
  for (const std::string& layout : NumberedParts(parts, "ppt/slideLayouts/", "slideLayout")) {
    const auto offered = Placeholders(folder / layout);
    int score = 0;
    for (const auto& [type, index] : wanted) {
      for (const auto& [offered_type, offered_index] : offered) {
        if (offered_index == index && offered_type == type) {
          score += 3;
          break;
        }
        if (offered_index == index || offered_type == type) {
          score += 1;
          break;
        }
      }
    }
    if (score > best_score) {
      best_score = score;
      best = layout;
    }
  }
  return best;
}

// The layout a slide's relationships name, when that layout is in the package.
std::string LayoutOf(const fs::path& folder, const PartList& parts, const std::string& slide) {
  XmlDoc rels = ReadXmlFile((folder / RelsPartOf(slide)).string());
  for (const Relationship& rel : RelationshipsOf(rels.get(), slide)) {
    if (IsOfficeRel(rel.type, "slideLayout") && parts.Has(rel.target))
      return rel.target;
  }
  return {};
}

XmlDoc EmptySlide() {
  XmlDoc doc(xmlNewDoc(X("1.0")));
  xmlNode* root = xmlNewDocNode(doc.get(), nullptr, X("sld"), nullptr);
  xmlNs* a = xmlNewNs(root, X(kANs), X("a"));
  xmlNewNs(root, X(kRNs), X("r"));
  xmlNs* p = xmlNewNs(root, X(kPNs), X("p"));
  xmlSetNs(root, p);
  xmlDocSetRootElement(doc.get(), root);
  xmlNode* tree = xmlNewChild(xmlNewChild(root, p, X("cSld"), nullptr), p, X("spTree"), nullptr);
  xmlNode* group = xmlNewChild(tree, p, X("nvGrpSpPr"), nullptr);
  xmlNode* properties = xmlNewChild(group, p, X("cNvPr"), nullptr);
  xmlNewProp(properties, X("id"), X("1"));
  xmlNewProp(properties, X("name"), X(""));
  xmlNewChild(group, p, X("cNvGrpSpPr"), nullptr);
  xmlNewChild(group, p, X("nvPr"), nullptr);
  xmlNewChild(tree, p, X("grpSpPr"), nullptr);
  xmlNewChild(xmlNewChild(root, p, X("clrMapOvr"), nullptr), a, X("masterClrMapping"), nullptr);
  return doc;
}

// Writes an empty slide at `slide` on `layout`; its relationships name the layout alone.
bool WriteEmptySlide(FolderEdits& folder, const std::string& slide, const std::string& layout) {
  // Relationships the lost slide had are not the empty slide's: they are written anew.
  XmlDoc rels = NewXmlDocument("Relationships", kRelsNs);
  AddRelationship(xmlDocGetRootElement(rels.get()), "rId1", OfficeRel("slideLayout"),
                  RelativeTarget(FolderOf(slide), layout));
  XmlDoc doc = EmptySlide();
  return folder.WriteNew(rels.get(), RelsPartOf(slide), EditKind::WrittenAnew,
                         "the empty slide in place of the lost one names its layout alone") &&
         folder.WriteNew(doc.get(), slide, EditKind::EmptySlide);
}

// A surviving slide whose layout is lost (or whose relationships are) gets the layout that
// fits its placeholders best, or `fallback`.
void GiveLayout(FolderEdits& folder, const std::string& slide, const std::string& fallback) {
  RelationshipsPart rels(folder, slide);
  for (const Relationship& rel : rels.All()) {
    if (IsOfficeRel(rel.type, "slideLayout") && folder.Parts().Has(rel.target))
      return;
  }
  rels.Point(OfficeRel("slideLayout"),
             BestLayoutFor(folder.Folder(), folder.Parts(), slide, fallback));
  rels.Save();
}

unsigned long SlideNumber(const std::string& slide) {
  const size_t slash = slide.rfind('/');
  const std::string file = slide.substr(slash + 1);
  const size_t digits = file.find_first_of("0123456789");
  return digits == std::string::npos ? 0 : std::strtoul(file.c_str() + digits, nullptr, 10);
}

xmlNode* FindChild(xmlNode* parent, const char* name) {
  for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
    if (IsElement(child, name))
      return child;
  }
  return nullptr;
}

// Puts the surviving slides that no slide relationship names back into the slide list, each
// before the first listed slide of a higher number.
void AdoptOrphanSlides(FolderEdits& folder, xmlDoc* rels,
                       const std::vector<Relationship>& relationships) {
  const PartList& parts = folder.Parts();
  std::set<std::string> listed;
  std::set<std::string> used_ids;
  std::map<std::string, std::string> slide_of_id;
  for (const Relationship& rel : relationships) {
    used_ids.insert(rel.id);
    if (IsOfficeRel(rel.type, "slide")) {
      listed.insert(AsciiLower(rel.target));
      slide_of_id[rel.id] = rel.target;
    }
  }
  std::vector<std::string> orphans;
  for (const std::string& slide : NumberedParts(parts, "ppt/slides/", "slide")) {
    if (listed.count(AsciiLower(slide)) == 0)
      orphans.push_back(slide);
  }
  if (orphans.empty())
    return;
  XmlDoc presentation = folder.Read(kPresentation);
  xmlNode* root = presentation ? xmlDocGetRootElement(presentation.get()) : nullptr;
  if (root == nullptr || !IsElement(root, "presentation"))
    return;
  std::vector<std::string> adopted;
  xmlNs* r = xmlSearchNsByHref(presentation.get(), root, X(kRNs));
  if (r == nullptr)
    r = xmlNewNs(root, X(kRNs), X("r"));
  xmlNode* list = FindChild(root, "sldIdLst");
  if (list == nullptr) {
    list = xmlNewDocNode(presentation.get(), root->ns, X("sldIdLst"), nullptr);
    xmlNode* before = FindChild(root, "sldSz");
    if (before == nullptr)
      before = FindChild(root, "notesSz");
    if (before != nullptr)
      xmlAddPrevSibling(before, list);
    else
      xmlAddChild(root, list);
  }
  unsigned long next_id = 255;
  for (xmlNode* entry = list->children; entry != nullptr; entry = entry->next) {
    if (IsElement(entry, "sldId"))
      next_id = std::max(next_id, std::strtoul(AttributeText(entry, "id").c_str(), nullptr, 10));
  }
  xmlNode* rels_root = xmlDocGetRootElement(rels);
  for (const std::string& orphan : orphans) {
    const std::string id = NewRelationshipId(used_ids);
    AddRelationship(rels_root, id, OfficeRel("slide"), RelativeTarget("ppt/", orphan));
    xmlNode* entry = xmlNewDocNode(presentation.get(), root->ns, X("sldId"), nullptr);
    xmlNewProp(entry, X("id"), X(std::to_string(++next_id).c_str()));
    xmlNewNsProp(entry, r, X("id"), X(id.c_str()));
    xmlNode* before = nullptr;
    for (xmlNode* listed_entry = list->children; listed_entry != nullptr && before == nullptr;
         listed_entry = listed_entry->next) {
      if (!IsElement(listed_entry, "sldId"))
        continue;
      auto slide = slide_of_id.find(AttributeText(listed_entry, "id", kRNs));
      if (slide != slide_of_id.end() && SlideNumber(slide->second) > SlideNumber(orphan))
        before = listed_entry;
    }
    if (before != nullptr)
      xmlAddPrevSibling(before, entry);
    else
      xmlAddChild(list, entry);
    slide_of_id[id] = orphan;
    adopted.push_back(orphan);
  }
  if (!folder.WriteChanged(rels, kPresentationRels, std::string()) ||
      !folder.WriteChanged(presentation.get(), kPresentation, std::string()))
    return;
  for (const std::string& slide : adopted)
    folder.Note({EditKind::SlideAdopted, slide});
}

}  // namespace

void KeepLostSlidePlaces(FolderEdits& folder, const std::set<std::string>& lost) {
  const std::string fallback = FallbackLayout(folder.Folder(), folder.Parts());
  if (fallback.empty()) {
    return;
  }
  PartList lost_parts;
  for (const std::string& part : lost) {
    lost_parts.Add(part);
  }
  for (const std::string& part : NumberedParts(lost_parts, "ppt/slides/", "slide")) {
    if (folder.Parts().Has(part)) {
      continue;
    }
    const std::string layout = LayoutOf(folder.Folder(), folder.Parts(), part);
    WriteEmptySlide(folder, part, layout.empty() ? fallback : layout);
  }
}

void KeepSlidePlaces(FolderEdits& folder) {
  const std::string fallback = FallbackLayout(folder.Folder(), folder.Parts());
  XmlDoc rels = folder.Read(kPresentationRels);
  const std::vector<Relationship> relationships = RelationshipsOf(rels.get(), kPresentation);
  if (!fallback.empty()) {
    for (const Relationship& rel : relationships) {
      if (!IsOfficeRel(rel.type, "slide") || rel.target.empty() || folder.Parts().Has(rel.target))
        continue;
      const std::string layout = LayoutOf(folder.Folder(), folder.Parts(), rel.target);
      WriteEmptySlide(folder, rel.target, layout.empty() ? fallback : layout);
    }
    for (const std::string& slide : NumberedParts(folder.Parts(), "ppt/slides/", "slide"))
      GiveLayout(folder, slide, fallback);
  }
  if (rels)
    AdoptOrphanSlides(folder, rels.get(), relationships);
}

}  // namespace zizo::completion
