// The design of a deck made to hold.
#include "completion/design_completion.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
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

bool HasTarget(const FolderEdits& folder, const std::string& part, const char* last) {
  XmlDoc rels = folder.Read(RelsPartOf(part));
  for (const Relationship& rel : RelationshipsOf(rels.get(), part)) {
    if (IsOfficeRel(rel.type, last) && folder.Parts().Has(rel.target))
      return true;
  }
  return false;
}

// The part that the first relationship of `type` from `part` names although it was lost.
std::string LostTarget(const FolderEdits& folder, const std::string& part, const char* last) {
  XmlDoc rels = folder.Read(RelsPartOf(part));
  for (const Relationship& rel : RelationshipsOf(rels.get(), part)) {
    if (IsOfficeRel(rel.type, last) && !rel.target.empty() && !folder.Parts().Has(rel.target))
      return rel.target;
  }
  return {};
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

// Adds the layout whose relationship id from the master is `rel_id` to the master's layout
// list, unless the list names it already. Whether it was added.
bool ListLayout(xmlDoc* master, const std::string& rel_id, uint32_t id) {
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
  for (xmlNode* entry = list->children; entry != nullptr; entry = entry->next) {
    if (IsElement(entry, "sldLayoutId") && AttributeText(entry, "id", kRNs) == rel_id)
      return false;
  }
  xmlNs* r = xmlSearchNsByHref(master, root, X(kRNs));
  if (r == nullptr)
    r = xmlNewNs(root, X(kRNs), X("r"));
  xmlNode* entry = xmlNewChild(list, root->ns, X("sldLayoutId"), nullptr);
  xmlNewProp(entry, X("id"), X(std::to_string(id).c_str()));
  xmlNewNsProp(entry, r, X("id"), X(rel_id.c_str()));
  return true;
}

std::string WriteTheme(FolderEdits& folder) {
  const std::string theme = FreeName(folder.Parts(), "ppt/theme/", "theme");
  XmlDoc doc = Template(kDesignThemeBytes);
  return doc && folder.WriteNew(doc.get(), theme) ? theme : std::string();
}

// A blank layout on `master`, at `name` (the first free layout name when empty).
std::string WriteLayout(FolderEdits& folder, const std::string& master, std::string name) {
  const std::string layout =
      name.empty() ? FreeName(folder.Parts(), "ppt/slideLayouts/", "slideLayout") : name;
  XmlDoc doc = Template(kDesignSlideLayoutBytes);
  if (!doc || !folder.WriteNew(doc.get(), layout))
    return {};
  RelationshipsPart rels(folder, layout, "the layout written anew names its master alone");
  rels.Point(OfficeRel("slideMaster"), master);
  rels.Save();
  return layout;
}

std::string FirstThemeOrNew(FolderEdits& folder) {
  std::vector<std::string> themes = NumberedParts(folder.Parts(), "ppt/theme/", "theme");
  return themes.empty() ? WriteTheme(folder) : themes.front();
}

// Slides without any master: a plain master on a plain theme, listing the surviving layouts,
// or a blank one when none survived.
void WriteMaster(FolderEdits& folder) {
  const std::string master = FreeName(folder.Parts(), "ppt/slideMasters/", "slideMaster");
  std::vector<std::string> layouts =
      NumberedParts(folder.Parts(), "ppt/slideLayouts/", "slideLayout");
  const std::string theme = FirstThemeOrNew(folder);
  if (layouts.empty()) {
    const std::string layout = WriteLayout(folder, master, std::string());
    if (layout.empty())
      return;
    layouts.push_back(layout);
  }
  XmlDoc doc = Template(kDesignSlideMasterBytes);
  if (!doc)
    return;
  RelationshipsPart rels(folder, master,
                         "the master written anew names the layouts and theme that survived");
  uint32_t id = NextDesignId(folder.Folder(), folder.Parts());
  for (const std::string& layout : layouts) {
    ListLayout(doc.get(), rels.Add(OfficeRel("slideLayout"), layout), id++);
    RelationshipsPart layout_rels(folder, layout);
    layout_rels.Point(OfficeRel("slideMaster"), master);
    layout_rels.Save();
  }
  if (!theme.empty())
    rels.Add(OfficeRel("theme"), theme);
  if (rels.Save())
    folder.WriteNew(doc.get(), master);
}

// Whether the master's relationships survived and name no layout at all: a master may be
// written without any (a design kept for its theme), and such a master lost nothing.
bool NeverHadLayouts(const FolderEdits& folder, const std::string& master) {
  XmlDoc rels = folder.Read(RelsPartOf(master));
  if (!rels)
    return false;
  for (const Relationship& rel : RelationshipsOf(rels.get(), master)) {
    if (IsOfficeRel(rel.type, "slideLayout"))
      return false;
  }
  return true;
}

// A surviving master left without layouts or theme gets them. A layout it names but lost is
// made anew at its place, so the master's relationship and list entry hold again and name it
// once.
void CompleteMaster(FolderEdits& folder, const std::string& master) {
  const bool has_layout =
      HasTarget(folder, master, "slideLayout") || NeverHadLayouts(folder, master);
  const bool has_theme = HasTarget(folder, master, "theme");
  if (has_layout && has_theme)
    return;
  XmlDoc doc = folder.Read(master);
  if (!doc)
    return;
  RelationshipsPart rels(folder, master);
  if (!has_layout) {
    const std::string layout =
        WriteLayout(folder, master, LostTarget(folder, master, "slideLayout"));
    if (!layout.empty()) {
      const std::string rel_id = rels.Point(OfficeRel("slideLayout"), layout);
      if (rels.Save() &&
          ListLayout(doc.get(), rel_id, NextDesignId(folder.Folder(), folder.Parts())))
        folder.WriteChanged(doc.get(), master, "layout " + layout + " is added to its layout list");
    }
  }
  if (!has_theme) {
    const std::string theme = FirstThemeOrNew(folder);
    if (!theme.empty())
      rels.Point(OfficeRel("theme"), theme);
  }
  rels.Save();
}

// Whether the presentation's relationships name slides: their places need a layout even when
// no slide survived.
bool PresentationListsSlides(const FolderEdits& folder) {
  XmlDoc rels = folder.Read(kPresentationRels);
  for (const Relationship& rel : RelationshipsOf(rels.get(), kPresentation)) {
    if (IsOfficeRel(rel.type, "slide"))
      return true;
  }
  return false;
}

// The entries of the master's layout list whose relationship is gone (its relationships were
// lost, or written anew): a reader refuses an id that names nothing, and a new relationship
// may take the same id for another layout.
void DropLayoutEntriesWithoutRelationship(FolderEdits& folder, const std::string& master) {
  XmlDoc doc = folder.Read(master);
  xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (root == nullptr)
    return;
  XmlDoc rels = folder.Read(RelsPartOf(master));
  std::set<std::string> ids;
  for (const Relationship& rel : RelationshipsOf(rels.get(), master))
    ids.insert(rel.id);
  int dropped = 0;
  for (xmlNode* child = root->children; child != nullptr; child = child->next) {
    if (!IsElement(child, "sldLayoutIdLst"))
      continue;
    for (xmlNode* entry = child->children; entry != nullptr;) {
      xmlNode* next = entry->next;
      if (IsElement(entry, "sldLayoutId") && ids.count(AttributeText(entry, "id", kRNs)) == 0) {
        xmlUnlinkNode(entry);
        xmlFreeNode(entry);
        ++dropped;
      }
      entry = next;
    }
  }
  if (dropped > 0)
    folder.WriteChanged(doc.get(), master,
                        "its layout list no longer names " + std::to_string(dropped) +
                            (dropped == 1 ? " layout" : " layouts") +
                            " whose relationship is lost");
}

// The layouts the master's layout list names, in lower case, each with its relationship id.
std::map<std::string, std::string> ListedLayouts(const FolderEdits& folder,
                                                 const std::string& master) {
  std::map<std::string, std::string> listed;
  XmlDoc doc = folder.Read(master);
  xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (root == nullptr)
    return listed;
  XmlDoc rels = folder.Read(RelsPartOf(master));
  std::map<std::string, std::string> targets;
  for (const Relationship& rel : RelationshipsOf(rels.get(), master))
    targets[rel.id] = rel.target;
  for (xmlNode* child = root->children; child != nullptr; child = child->next) {
    if (!IsElement(child, "sldLayoutIdLst"))
      continue;
    for (xmlNode* entry = child->children; entry != nullptr; entry = entry->next) {
      const std::string id = AttributeText(entry, "id", kRNs);
      if (IsElement(entry, "sldLayoutId") && targets.count(id) != 0)
        listed.emplace(AsciiLower(targets[id]), id);
    }
  }
  return listed;
}

// Lists `layout` in `master`'s layout list under the master's relationship to it, made when
// there is none.
void ListIn(FolderEdits& folder, const std::string& master, const std::string& layout) {
  XmlDoc doc = folder.Read(master);
  if (!doc)
    return;
  RelationshipsPart rels(folder, master);
  std::string rel_id;
  for (const Relationship& rel : rels.All()) {
    if (IsOfficeRel(rel.type, "slideLayout") && AsciiLower(rel.target) == AsciiLower(layout))
      rel_id = rel.id;
  }
  if (rel_id.empty())
    rel_id = rels.Add(OfficeRel("slideLayout"), layout);
  if (rels.Save() && ListLayout(doc.get(), rel_id, NextDesignId(folder.Folder(), folder.Parts())))
    folder.WriteChanged(doc.get(), master, "layout " + layout + " is added to its layout list");
}

// The master `layout`'s own relationships name, when it is one of `masters`; else the first.
std::string OwnMaster(const FolderEdits& folder, const std::string& layout,
                      const std::vector<std::string>& masters) {
  XmlDoc rels = folder.Read(RelsPartOf(layout));
  for (const Relationship& rel : RelationshipsOf(rels.get(), layout)) {
    if (!IsOfficeRel(rel.type, "slideMaster"))
      continue;
    for (const std::string& master : masters) {
      if (AsciiLower(master) == AsciiLower(rel.target))
        return master;
    }
  }
  return masters.front();
}

// Every layout is listed by one master and names that master: one whose relationships were
// lost takes the master that lists it; one that no master lists joins the master whose
// relationships name it, or else the one its own relationships name, or else the first.
void LinkLayouts(FolderEdits& folder, const std::vector<std::string>& masters, bool damaged) {
  std::map<std::string, std::string> lister;    // layout, in lower case -> the master listing it
  std::map<std::string, std::string> named_by;  // the same by the masters' relationships
  for (const std::string& master : masters) {
    for (const auto& [layout, id] : ListedLayouts(folder, master))
      lister.emplace(layout, master);
    XmlDoc rels = folder.Read(RelsPartOf(master));
    for (const Relationship& rel : RelationshipsOf(rels.get(), master)) {
      if (IsOfficeRel(rel.type, "slideLayout"))
        named_by.emplace(AsciiLower(rel.target), master);
    }
  }
  for (const std::string& layout :
       NumberedParts(folder.Parts(), "ppt/slideLayouts/", "slideLayout")) {
    const std::string lower = AsciiLower(layout);
    const bool has_master = HasTarget(folder, layout, "slideMaster");
    // A deck that lost nothing keeps its design as it was made: only a layout that no master
    // lists and that names no master of its own is given one.
    if (!damaged && (has_master || lister.count(lower) != 0))
      continue;
    const std::string own = OwnMaster(folder, layout, masters);
    std::string master;
    if (const auto listed = lister.find(lower); listed != lister.end()) {
      master = listed->second;
    } else {
      master = named_by.count(lower) != 0 ? named_by[lower] : own;
      ListIn(folder, master, layout);
    }
    if (own != master || !has_master) {
      RelationshipsPart layout_rels(folder, layout);
      layout_rels.Point(OfficeRel("slideMaster"), master);
      layout_rels.Save();
    }
  }
}

}  // namespace

void CompleteDesign(FolderEdits& folder, bool damaged) {
  const std::vector<std::string> masters =
      NumberedParts(folder.Parts(), "ppt/slideMasters/", "slideMaster");
  for (const std::string& master : masters)
    DropLayoutEntriesWithoutRelationship(folder, master);
  // A deck whose slides are all gone needs no design written for them, but the masters and
  // layouts that survived still name each other.
  if (!NumberedParts(folder.Parts(), "ppt/slides/", "slide").empty() ||
      PresentationListsSlides(folder)) {
    if (masters.empty()) {
      WriteMaster(folder);
      return;
    }
    for (const std::string& master : masters)
      CompleteMaster(folder, master);
  }
  if (!masters.empty())
    LinkLayouts(folder, masters, damaged);
}

}  // namespace zizo::completion
