// The presentation part written anew when the damage took it.
#include "completion/presentation_rebuild.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "xml/xml_document.h"

namespace zizo::completion {

namespace fs = std::filesystem;

namespace {

// This is 2^31. Masters and layouts share this id space, so WriteLists starts masters here and
// steps past every id a layout already holds.
constexpr uint32_t kFirstMasterId = 2147483648u;  // master and layout ids start here
// Slides are numbered consecutively from here, in slide order.
constexpr int kFirstSlideId = 256;
// Sizes are in EMU. This width with kSlideHeight is 16:9, and kNarrowSlide with the same height is
// 4:3.
constexpr long kWideSlide = 12192000;   // 16:9, the default of current office suites
constexpr long kNarrowSlide = 9144000;  // 4:3
constexpr long kSlideHeight = 6858000;
// The notes page is the slide size turned to portrait: 6858000 by 9144000.
constexpr long kNotesWidth = 6858000;
constexpr long kNotesHeight = 9144000;

// What a presentation part refers to, as far as it survived.
struct PresentationParts {
  // Package names such as "ppt/slides/slide1.xml", in the order NumberedParts gives. That order
  // becomes the order of the lists and of the relationship ids.
  std::vector<std::string> masters;
  std::vector<std::string> slides;
  // Empty when none survived; later steps test for an empty string rather than keep a flag.
  std::string notes_master;
  std::string handout_master;
  std::string theme;
  // The first member is both the last segment of the office relationship type and the file stem,
  // e.g. "presProps" for "ppt/presProps.xml".
  std::vector<std::pair<const char*, std::string>> properties;  // relationship type, part
  bool vba_project = false;
};

// An empty string stands for "none" throughout this file.
std::string FirstOf(const std::vector<std::string>& names) {
  return names.empty() ? std::string() : names.front();
}

// The theme the first master uses; else the first theme of the package.
std::string PresentationTheme(const fs::path& folder, const PartList& parts,
                              const std::vector<std::string>& masters) {
  // The first master's theme relationship wins only when its target is still in the package.
  // Otherwise, or without masters, the lowest-numbered theme is used, or empty when there is none.
  if (!masters.empty()) {
    XmlDoc rels = ReadXmlFile((folder / RelsPartOf(masters.front())).string());
    for (const Relationship& rel : RelationshipsOf(rels.get(), masters.front())) {
      if (IsOfficeRel(rel.type, "theme") && parts.Has(rel.target))
        return rel.target;
    }
  }
  return FirstOf(NumberedParts(parts, "ppt/theme/", "theme"));
}

// Everything comes from the parts present in the folder, not from an old presentation part, so a
// lost slide simply does not appear.
PresentationParts Gather(const fs::path& folder, const PartList& parts) {
  PresentationParts found;
  found.masters = NumberedParts(parts, "ppt/slideMasters/", "slideMaster");
  found.slides = NumberedParts(parts, "ppt/slides/", "slide");
  found.notes_master = FirstOf(NumberedParts(parts, "ppt/notesMasters/", "notesMaster"));
  found.handout_master = FirstOf(NumberedParts(parts, "ppt/handoutMasters/", "handoutMaster"));
  found.theme = PresentationTheme(folder, parts, found.masters);
  // Only these four optional parts count, each at its fixed name and only when present.
  for (const char* last : {"presProps", "viewProps", "tableStyles", "commentAuthors"}) {
    const std::string part = std::string("ppt/") + last + ".xml";
    if (parts.Has(part))
      found.properties.emplace_back(last, part);
  }
  found.vba_project = parts.Has("ppt/vbaProject.bin");
  return found;
}

// Every id the masters give their layouts: a master's own id must differ from all of them.
std::set<uint32_t> LayoutIds(const fs::path& folder, const std::vector<std::string>& masters) {
  // Collects the id of every sldLayoutId element at any depth in each master.
  std::set<uint32_t> ids;
  std::function<void(xmlNode*)> walk = [&](xmlNode* node) {
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (IsElement(child, "sldLayoutId")) {
        const std::string id = AttributeText(child, "id");
        // Only all-digit ids of at most ten digits are converted, so std::stoull never throws on a
        // malformed or overlong value.
        if (!id.empty() && id.size() <= 10 &&
            std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
          ids.insert(static_cast<uint32_t>(std::stoull(id)));
      } else if (child->type == XML_ELEMENT_NODE) {
        // The walk descends into other elements only; a sldLayoutId's own children are not
        // searched.
        walk(child);
      }
    }
  };
  for (const std::string& master : masters) {
    // Masters that cannot be read are skipped. The walk starts from the document node, so the root
    // element itself is visited as a child.
    if (XmlDoc doc = ReadXmlFile((folder / master).string()))
      walk(reinterpret_cast<xmlNode*>(doc.get()));
  }
  return ids;
}

// Returns the x of off plus the cx of ext; a missing child or non-numeric value counts as 0.
// Example: off x=457200 and ext cx=8229600 give 8686800.
long RightEdge(xmlNode* xfrm) {
  long x = 0, cx = 0;
  for (xmlNode* child = xfrm->children; child != nullptr; child = child->next) {
    if (IsElement(child, "off"))
      x = std::atol(AttributeText(child, "x").c_str());
    if (IsElement(child, "ext"))
      cx = std::atol(AttributeText(child, "cx").c_str());
  }
  return x + cx;
}

// The new relationships of the presentation part; fills `ids` with the id of each part.
XmlDoc PresentationRelationships(const PresentationParts& found,
                                 std::map<std::string, std::string>& ids) {
  // Ids run rId1, rId2 and so on in a fixed order: masters, slides, notes master, handout master,
  // theme, properties, VBA project. Example: one master and two slides take rId1 to rId3, so a
  // theme then gets rId4.
  XmlDoc doc = NewXmlDocument("Relationships", kRelsNs);
  xmlNode* root = xmlDocGetRootElement(doc.get());
  int next = 1;
  auto add = [&](const std::string& type, const std::string& part) {
    const std::string id = "rId" + std::to_string(next++);
    // Targets are written relative to "ppt/", the folder of the presentation part.
    AddRelationship(root, id, type, RelativeTarget("ppt/", part));
    // WriteLists looks each listed part up with ids.at, which throws for a part absent here. Both
    // draw from the same `found`, so every master, slide, notes master and handout master it lists
    // has an entry.
    ids[part] = id;
  };
  for (const std::string& master : found.masters)
    add(OfficeRel("slideMaster"), master);
  for (const std::string& slide : found.slides)
    add(OfficeRel("slide"), slide);
  if (!found.notes_master.empty())
    add(OfficeRel("notesMaster"), found.notes_master);
  if (!found.handout_master.empty())
    add(OfficeRel("handoutMaster"), found.handout_master);
  if (!found.theme.empty())
    add(OfficeRel("theme"), found.theme);
  for (const auto& [type, part] : found.properties)
    add(OfficeRel(type), part);
  if (found.vba_project)
    add(kVbaProjectRel, "ppt/vbaProject.bin");
  return doc;
}

xmlNs* RelationshipsNamespace(xmlDoc* doc, xmlNode* root) {
  // A surviving presentation may already declare the relationships namespace; otherwise it is
  // declared on the root with prefix "r".
  xmlNs* ns = xmlSearchNsByHref(doc, root, X(kRNs));
  return ns != nullptr ? ns : xmlNewNs(root, X(kRNs), X("r"));
}

// The four lists of the presentation, first among its children as the schema orders them.
void WriteLists(xmlDoc* doc, xmlNode* root, const PresentationParts& found,
                const std::map<std::string, std::string>& ids, uint32_t first_free_master_id,
                const std::set<uint32_t>& layout_ids) {
  xmlNs* r = RelationshipsNamespace(doc, root);
  // Lists are built detached and only inserted at the end, in the order they are made here.
  std::vector<xmlNode*> lists;
  auto new_list = [&](const char* name) {
    xmlNode* list = xmlNewDocNode(doc, root->ns, X(name), nullptr);
    lists.push_back(list);
    return list;
  };
  auto add_entry = [&](xmlNode* list, const char* name, const std::string& part,
                       const std::string& id) {
    xmlNode* entry = xmlNewChild(list, root->ns, X(name), nullptr);
    // Notes and handout master entries carry only r:id; masters and slides also get a plain id.
    if (!id.empty())
      xmlNewProp(entry, X("id"), X(id.c_str()));
    xmlNewNsProp(entry, r, X("id"), X(ids.at(part).c_str()));
  };
  if (!found.masters.empty()) {
    xmlNode* list = new_list("sldMasterIdLst");
    uint32_t id = first_free_master_id;
    for (const std::string& master : found.masters) {
      // Example: with layout ids 2147483648 and 2147483649, the first master gets 2147483650 and
      // the next one 2147483651.
      while (layout_ids.count(id) != 0)
        ++id;
      add_entry(list, "sldMasterId", master, std::to_string(id++));
    }
  }
  if (!found.notes_master.empty())
    add_entry(new_list("notesMasterIdLst"), "notesMasterId", found.notes_master, "");
  if (!found.handout_master.empty())
    add_entry(new_list("handoutMasterIdLst"), "handoutMasterId", found.handout_master, "");
  if (!found.slides.empty()) {
    xmlNode* list = new_list("sldIdLst");
    int id = kFirstSlideId;
    for (const std::string& slide : found.slides)
      add_entry(list, "sldId", slide, std::to_string(id++));
  }
  // Captured before inserting: each list goes before this same original first child, so the lists
  // keep their order ahead of everything already in the root.
  xmlNode* first = root->children;
  for (xmlNode* list : lists) {
    if (first != nullptr)
      xmlAddPrevSibling(first, list);
    else
      xmlAddChild(root, list);
  }
}

// Removes the lists WriteLists makes, and those whose entries name parts by relationship ids
// that no longer hold (embedded fonts, custom shows).
void RemoveLists(xmlNode* root) {
  // The next sibling is saved before a child may be freed.
  xmlNode* next = nullptr;
  for (xmlNode* child = root->children; child != nullptr; child = next) {
    next = child->next;
    // embeddedFontLst and custShowLst go because their r:id values referred to the old
    // relationships, which the rebuilt ones do not keep.
    for (const char* name : {"sldMasterIdLst", "notesMasterIdLst", "handoutMasterIdLst", "sldIdLst",
                             "embeddedFontLst", "custShowLst"}) {
      if (IsElement(child, name)) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
        break;
      }
    }
  }
}

// Only a 4:3 size gets the type attribute; the slide height and the notes size are fixed.
XmlDoc NewPresentation(long width) {
  XmlDoc doc(xmlNewDoc(X("1.0")));
  xmlNode* root = xmlNewDocNode(doc.get(), nullptr, X("presentation"), nullptr);
  xmlNewNs(root, X(kANs), X("a"));
  xmlNewNs(root, X(kRNs), X("r"));
  // The root itself is in the p namespace; a and r are declared for its children and attributes.
  xmlSetNs(root, xmlNewNs(root, X(kPNs), X("p")));
  xmlDocSetRootElement(doc.get(), root);
  xmlNewProp(root, X("saveSubsetFonts"), X("1"));
  xmlNode* size = xmlNewChild(root, root->ns, X("sldSz"), nullptr);
  xmlNewProp(size, X("cx"), X(std::to_string(width).c_str()));
  xmlNewProp(size, X("cy"), X(std::to_string(kSlideHeight).c_str()));
  if (width == kNarrowSlide)
    xmlNewProp(size, X("type"), X("screen4x3"));
  xmlNode* notes = xmlNewChild(root, root->ns, X("notesSz"), nullptr);
  xmlNewProp(notes, X("cx"), X(std::to_string(kNotesWidth).c_str()));
  xmlNewProp(notes, X("cy"), X(std::to_string(kNotesHeight).c_str()));
  return doc;
}

}  // namespace

// Takes the largest right edge of any xfrm in every master and layout; the walk does not descend
// into xfrm elements.
long SlideWidthFor(const fs::path& folder, const PartList& parts) {
  std::vector<std::string> designs = NumberedParts(parts, "ppt/slideMasters/", "slideMaster");
  for (const std::string& layout : NumberedParts(parts, "ppt/slideLayouts/", "slideLayout"))
    designs.push_back(layout);
  // Example: a widest edge of exactly 9144000 still gives 4:3, since only an edge beyond it
  // chooses 16:9.
  long widest = 0;
  std::function<void(xmlNode*)> walk = [&](xmlNode* node) {
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (IsElement(child, "xfrm"))
        widest = std::max(widest, RightEdge(child));
      else if (child->type == XML_ELEMENT_NODE)
        walk(child);
    }
  };
  for (const std::string& design : designs) {
    if (XmlDoc doc = ReadXmlFile((folder / design).string()))
      walk(reinterpret_cast<xmlNode*>(doc.get()));
  }
  // Without any geometry nothing tells: the default of current office suites.
  return widest == 0 || widest > kNarrowSlide ? kWideSlide : kNarrowSlide;
}

// Does nothing while a readable presentation part and its relationships both survive. Otherwise it
// rebuilds the relationships from the parts present. It then either makes a new presentation part
// or rewrites the lists of the surviving one.
void RebuildPresentation(FolderEdits& folder) {
  const PartList& parts = folder.Parts();
  XmlDoc presentation = parts.Has(kPresentation) ? folder.Read(kPresentation) : XmlDoc();
  xmlNode* root = presentation ? xmlDocGetRootElement(presentation.get()) : nullptr;
  // A part whose root is any other element is treated as lost and replaced by a new one.
  if (root != nullptr && !IsElement(root, "presentation"))
    root = nullptr;
  // A relationships part that is in the part list but cannot be parsed counts as lost.
  const bool rels_whole = parts.Has(kPresentationRels) && folder.Read(kPresentationRels) != nullptr;
  if (root != nullptr && rels_whole)
    return;
  const PresentationParts found = Gather(folder.Folder(), parts);
  if (found.masters.empty() && found.slides.empty())
    return;  // nothing is left that a presentation could show

  std::map<std::string, std::string> ids;
  XmlDoc rels = PresentationRelationships(found, ids);
  // A surviving presentation keeps its other content; only the lists that name parts by
  // relationship id are replaced.
  const bool made_anew = root == nullptr;
  if (made_anew) {
    presentation = NewPresentation(SlideWidthFor(folder.Folder(), parts));
    root = xmlDocGetRootElement(presentation.get());
  } else {
    RemoveLists(root);
  }
  WriteLists(presentation.get(), root, found, ids, kFirstMasterId,
             LayoutIds(folder.Folder(), found.masters));
  // The relationships go first: a presentation part whose relationships could not be written
  // would name parts by ids that hold nothing.
  if (!folder.WriteNew(rels.get(), kPresentationRels))
    return;
  // A new presentation part is written as new; a surviving one is written as changed, with the
  // reason given.
  if (made_anew) {
    folder.WriteNew(presentation.get(), kPresentation);
  } else {
    folder.WriteChanged(presentation.get(), kPresentation,
                        "its lists of masters and slides name the parts that survived");
  }
}

}  // namespace zizo::completion
