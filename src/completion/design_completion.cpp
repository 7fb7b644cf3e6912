// The design of a deck made to hold.
#include "completion/design_completion.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string_view>

#include "completion/design_slide_layout.h"
#include "completion/design_slide_master.h"
#include "completion/design_theme.h"
#include "completion/part_content_types.h"
#include "xml/xml_document.h"

namespace zizo::completion {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kFirstDesignId = 2147483648u;  // master and layout ids start here

template <size_t N>
XmlDoc Template(const unsigned char (&bytes)[N]) {
  return ReadXmlText(std::string_view(reinterpret_cast<const char*>(bytes), N));
}

// The first free name folder + stem + number + ".xml".
std::string FreeName(const PartList& parts, const std::string& folder, const std::string& stem) {
  for (int n = 1;; ++n) {
    std::string name = folder + stem + std::to_string(n) + ".xml";
    if (!parts.Has(name))
      return name;
  }
}

// The relationships part of `part` as it stands, or a new empty one.
XmlDoc RelationshipsFor(const fs::path& folder, const std::string& part) {
  if (XmlDoc rels = ReadXmlFile((folder / RelsPartOf(part)).string())) {
    xmlNode* root = xmlDocGetRootElement(rels.get());
    if (root != nullptr && IsElement(root, "Relationships"))
      return rels;
  }
  return NewXmlDocument("Relationships", kRelsNs);
}

// Makes the relationship of `type` from `part` point at `target`: the first of that type is
// turned to it, or a new one added. The relationship's id.
std::string PointRelationship(xmlDoc* rels, const std::string& part, const std::string& type,
                              const std::string& target) {
  std::set<std::string> used;
  for (const Relationship& rel : RelationshipsOf(rels, FolderOf(part))) {
    used.insert(rel.id);
    if (rel.type == type) {
      xmlSetProp(rel.node, X("Target"), X(RelativeTarget(FolderOf(part), target).c_str()));
      return rel.id;
    }
  }
  const std::string id = NewRelationshipId(used);
  AddRelationship(xmlDocGetRootElement(rels), id, type, RelativeTarget(FolderOf(part), target));
  return id;
}

// An added relationship of `type` from `part` to `target`; its id.
std::string AddRelationshipTo(xmlDoc* rels, const std::string& part, const std::string& type,
                              const std::string& target) {
  std::set<std::string> used;
  for (const Relationship& rel : RelationshipsOf(rels, FolderOf(part)))
    used.insert(rel.id);
  const std::string id = NewRelationshipId(used);
  AddRelationship(xmlDocGetRootElement(rels), id, type, RelativeTarget(FolderOf(part), target));
  return id;
}

void WriteRelationships(xmlDoc* rels, const fs::path& folder, const std::string& part,
                        PartList& parts) {
  std::error_code error;
  fs::create_directories((folder / RelsPartOf(part)).parent_path(), error);
  if (WriteXmlFile(rels, (folder / RelsPartOf(part)).string()))
    parts.Add(RelsPartOf(part));
}

bool HasTarget(const fs::path& folder, const PartList& parts, const std::string& part,
               const char* last) {
  XmlDoc rels = ReadXmlFile((folder / RelsPartOf(part)).string());
  for (const Relationship& rel : RelationshipsOf(rels.get(), FolderOf(part))) {
    if (IsOfficeRel(rel.type, last) && parts.Has(rel.target))
      return true;
  }
  return false;
}

// Every layout and master id the design uses so far, so that new ones differ from them all.
uint32_t NextDesignId(const fs::path& folder, const PartList& parts) {
  uint32_t highest = kFirstDesignId;
  std::function<void(xmlNode*)> walk = [&](xmlNode* node) {
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (IsElement(child, "sldLayoutId") || IsElement(child, "sldMasterId")) {
        const std::string id = AttributeText(child, "id");
        if (!id.empty() && id.size() <= 10 &&
            std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
          highest = std::max<uint64_t>(highest, std::min<uint64_t>(std::stoull(id), 4294967294u));
      } else if (child->type == XML_ELEMENT_NODE) {
        walk(child);
      }
    }
  };
  std::vector<std::string> designs = NumberedParts(parts, "ppt/slideMasters/", "slideMaster");
  designs.push_back(kPresentation);
  for (const std::string& design : designs) {
    if (XmlDoc doc = ReadXmlFile((folder / design).string()))
      walk(reinterpret_cast<xmlNode*>(doc.get()));
  }
  return highest + 1;
}

// Adds `layout` (whose relationship id from the master is `rel_id`) to the master's layout list.
void ListLayout(xmlDoc* master, const std::string& rel_id, uint32_t id) {
  xmlNode* root = xmlDocGetRootElement(master);
  xmlNode* list = nullptr;
  xmlNode* clr_map = nullptr;
  for (xmlNode* child = root->children; child != nullptr; child = child->next) {
    if (IsElement(child, "sldLayoutIdLst"))
      list = child;
    if (IsElement(child, "clrMap"))
      clr_map = child;
  }
  if (list == nullptr) {
    list = xmlNewDocNode(master, root->ns, X("sldLayoutIdLst"), nullptr);
    if (clr_map != nullptr)
      xmlAddNextSibling(clr_map, list);
    else
      xmlAddChild(root, list);
  }
  xmlNs* r = xmlSearchNsByHref(master, root, X(kRNs));
  if (r == nullptr)
    r = xmlNewNs(root, X(kRNs), X("r"));
  xmlNode* entry = xmlNewChild(list, root->ns, X("sldLayoutId"), nullptr);
  xmlNewProp(entry, X("id"), X(std::to_string(id).c_str()));
  xmlNewNsProp(entry, r, X("id"), X(rel_id.c_str()));
}

std::string WriteTheme(const fs::path& folder, PartList& parts, PackageCompletion& result) {
  const std::string theme = FreeName(parts, "ppt/theme/", "theme");
  XmlDoc doc = Template(kDesignThemeBytes);
  return doc && WritePart(doc.get(), folder, theme, parts, result) ? theme : std::string();
}

// A blank layout on `master`.
std::string WriteLayout(const fs::path& folder, PartList& parts, PackageCompletion& result,
                        const std::string& master) {
  const std::string layout = FreeName(parts, "ppt/slideLayouts/", "slideLayout");
  XmlDoc doc = Template(kDesignSlideLayoutBytes);
  if (!doc || !WritePart(doc.get(), folder, layout, parts, result))
    return {};
  XmlDoc rels = NewXmlDocument("Relationships", kRelsNs);
  AddRelationshipTo(rels.get(), layout, OfficeRel("slideMaster"), master);
  WriteRelationships(rels.get(), folder, layout, parts);
  return layout;
}

// Slides without any master: a plain master on a plain theme, listing the surviving layouts,
// or a blank one when none survived.
void WriteMaster(const fs::path& folder, PartList& parts, PackageCompletion& result) {
  const std::string master = FreeName(parts, "ppt/slideMasters/", "slideMaster");
  std::vector<std::string> layouts = NumberedParts(parts, "ppt/slideLayouts/", "slideLayout");
  std::vector<std::string> themes = NumberedParts(parts, "ppt/theme/", "theme");
  const std::string theme = themes.empty() ? WriteTheme(folder, parts, result) : themes.front();
  if (layouts.empty()) {
    const std::string layout = WriteLayout(folder, parts, result, master);
    if (layout.empty())
      return;
    layouts.push_back(layout);
  }
  XmlDoc doc = Template(kDesignSlideMasterBytes);
  if (!doc)
    return;
  XmlDoc rels = NewXmlDocument("Relationships", kRelsNs);
  uint32_t id = NextDesignId(folder, parts);
  for (const std::string& layout : layouts) {
    ListLayout(doc.get(), AddRelationshipTo(rels.get(), master, OfficeRel("slideLayout"), layout),
               id++);
    XmlDoc layout_rels = RelationshipsFor(folder, layout);
    PointRelationship(layout_rels.get(), layout, OfficeRel("slideMaster"), master);
    WriteRelationships(layout_rels.get(), folder, layout, parts);
  }
  if (!theme.empty())
    AddRelationshipTo(rels.get(), master, OfficeRel("theme"), theme);
  if (WritePart(doc.get(), folder, master, parts, result))
    WriteRelationships(rels.get(), folder, master, parts);
}

// A surviving master left without layouts or theme gets them.
void CompleteMaster(const fs::path& folder, PartList& parts, PackageCompletion& result,
                    const std::string& master) {
  const bool has_layout = HasTarget(folder, parts, master, "slideLayout");
  const bool has_theme = HasTarget(folder, parts, master, "theme");
  if (has_layout && has_theme)
    return;
  XmlDoc doc = ReadXmlFile((folder / master).string());
  if (!doc)
    return;
  XmlDoc rels = RelationshipsFor(folder, master);
  if (!has_layout) {
    const std::string layout = WriteLayout(folder, parts, result, master);
    if (!layout.empty()) {
      ListLayout(doc.get(), AddRelationshipTo(rels.get(), master, OfficeRel("slideLayout"), layout),
                 NextDesignId(folder, parts));
      WriteXmlFile(doc.get(), (folder / master).string());
    }
  }
  if (!has_theme) {
    std::vector<std::string> themes = NumberedParts(parts, "ppt/theme/", "theme");
    const std::string theme = themes.empty() ? WriteTheme(folder, parts, result) : themes.front();
    if (!theme.empty())
      PointRelationship(rels.get(), master, OfficeRel("theme"), theme);
  }
  WriteRelationships(rels.get(), folder, master, parts);
}

// Whether the presentation's relationships name slides: their places need a layout even when
// no slide survived.
bool PresentationListsSlides(const fs::path& folder) {
  XmlDoc rels = ReadXmlFile((folder / kPresentationRels).string());
  for (const Relationship& rel : RelationshipsOf(rels.get(), "ppt/")) {
    if (IsOfficeRel(rel.type, "slide"))
      return true;
  }
  return false;
}

}  // namespace

void CompleteDesign(const fs::path& folder, PartList& parts, PackageCompletion& result) {
  if (NumberedParts(parts, "ppt/slides/", "slide").empty() && !PresentationListsSlides(folder))
    return;
  const std::vector<std::string> masters = NumberedParts(parts, "ppt/slideMasters/", "slideMaster");
  if (masters.empty()) {
    WriteMaster(folder, parts, result);
    return;
  }
  for (const std::string& master : masters)
    CompleteMaster(folder, parts, result, master);
  // A layout that no master lists and whose own master was lost joins the first master.
  std::set<std::string> listed;
  for (const std::string& master : masters) {
    XmlDoc rels = ReadXmlFile((folder / RelsPartOf(master)).string());
    for (const Relationship& rel : RelationshipsOf(rels.get(), FolderOf(master))) {
      if (IsOfficeRel(rel.type, "slideLayout"))
        listed.insert(AsciiLower(rel.target));
    }
  }
  for (const std::string& layout : NumberedParts(parts, "ppt/slideLayouts/", "slideLayout")) {
    if (listed.count(AsciiLower(layout)) != 0 || HasTarget(folder, parts, layout, "slideMaster"))
      continue;
    XmlDoc layout_rels = RelationshipsFor(folder, layout);
    PointRelationship(layout_rels.get(), layout, OfficeRel("slideMaster"), masters.front());
    WriteRelationships(layout_rels.get(), folder, layout, parts);
    XmlDoc master = ReadXmlFile((folder / masters.front()).string());
    if (!master)
      continue;
    XmlDoc master_rels = RelationshipsFor(folder, masters.front());
    ListLayout(
        master.get(),
        AddRelationshipTo(master_rels.get(), masters.front(), OfficeRel("slideLayout"), layout),
        NextDesignId(folder, parts));
    WriteXmlFile(master.get(), (folder / masters.front()).string());
    WriteRelationships(master_rels.get(), folder, masters.front(), parts);
  }
}

}  // namespace zizo::completion
