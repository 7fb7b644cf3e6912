// References to lost parts made to hold.
#include "completion/lost_references.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "completion/design_object_lost.h"
#include "completion/design_picture_lost.h"
#include "completion/part_content_types.h"
#include "workspace/content_types.h"
#include "xml/xml_document.h"

namespace zizo::completion {

namespace {

// Both placeholder paths are also matched, ignoring case, against existing image relationship
// targets in PlaceholderId. Each is written only while the folder's part list does not hold it
// yet.
constexpr const char* kPictureLost = "ppt/media/pictureLost.png";
constexpr const char* kObjectLost = "ppt/media/objectLost.png";
// A part holds no more references than this: a crafted one gets the first ones made to hold.
constexpr int kMostMended = 10000;

// Views an embedded byte array as text without copying. Its length comes from the array type N, so
// a zero byte inside the picture does not cut it short.
template <size_t N>
std::string_view Bytes(const unsigned char (&bytes)[N]) {
  return {reinterpret_cast<const char*>(bytes), N};
}

// True when the node is an element with any of the names; an empty list gives false.
bool IsOneOf(xmlNode* node, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (IsElement(node, name))
      return true;
  }
  return false;
}

// Starts at `node` itself, so a node with that name is its own answer. Stops at the first
// non-element, such as the document node, so the search never leaves the element tree.
xmlNode* AncestorNamed(xmlNode* node, const char* name) {
  for (; node != nullptr && node->type == XML_ELEMENT_NODE; node = node->parent) {
    if (IsElement(node, name))
      return node;
  }
  return nullptr;
}

// Only direct children are looked at. A null `node` gives null, which lets calls be chained, as
// ReplaceFrame does with nvGraphicFramePr and cNvPr.
xmlNode* ChildNamed(xmlNode* node, const char* name) {
  for (xmlNode* child = node ? node->children : nullptr; child != nullptr; child = child->next) {
    if (IsElement(child, name))
      return child;
  }
  return nullptr;
}

// One part whose references are being made to hold.
class PartReferences {
 public:
  // The ids are collected once here. PlaceholderId adds the ids it creates later, so FirstDangling
  // never takes a placeholder relationship for a lost one.
  PartReferences(FolderEdits& folder, std::string part, xmlDoc* doc)
      : folder_(folder), part_(std::move(part)), doc_(doc) {
    XmlDoc rels = folder_.Read(RelsPartOf(part_));
    for (const Relationship& rel : RelationshipsOf(rels.get(), part_))
      ids_.insert(rel.id);
  }

  // Mends one reference to an id the part's relationships do not hold; false when none is left.
  bool MendOne() {
    // Each call searches again from the root, because the mend below may free or replace the node
    // that held the attribute. Every mend leaves that attribute removed or pointing at an id in
    // ids_, so the next search moves on to the next one.
    xmlAttr* attr = FirstDangling(xmlDocGetRootElement(doc_));
    if (attr == nullptr)
      return false;
    xmlNode* node = attr->parent;
    const std::string_view name = reinterpret_cast<const char*>(attr->name);
    // Order of cases: a blip is mended in place; a chart or relIds reference turns its whole
    // graphicFrame into a picture; list entries and the like are dropped; any other r: attribute
    // is only removed, and is counted as a link when it sits on a hyperlink element.
    if (IsElement(node, "blip")) {
      ShowPlaceholder(node, attr, name);
    } else if (xmlNode* frame = AncestorNamed(node, "graphicFrame");
               frame != nullptr && IsOneOf(node, {"chart", "relIds"})) {
      ReplaceFrame(frame);
    } else if (IsOneOf(node, {"sldId", "sldMasterId", "sldLayoutId", "notesMasterId",
                              "handoutMasterId", "externalData", "userShapes", "snd"})) {
      // The whole element goes because it has no meaning without its target. It is unlinked before
      // it is freed so the tree stays whole.
      xmlUnlinkNode(node);
      xmlFreeNode(node);
      ++others_;
    } else {
      ++(IsOneOf(node, {"hlinkClick", "hlinkHover", "hlinkMouseOver"}) ? links_ : others_);
      xmlRemoveProp(attr);
    }
    return true;
  }

  // Writes what changed: the placeholders' relationships, then the part. False when a write
  // failed (noted as a failure).
  bool Save() {
    // A part with no mends is not rewritten, so no Edited edit is noted for it.
    if (!Changed())
      return true;
    // The relationships are written first. If they fail, the part is not rewritten either, so it
    // never refers to a placeholder relationship that was not saved.
    if (rels_ && !rels_->Save())
      return false;
    return folder_.WriteChanged(doc_, part_, Detail());
  }

  bool Changed() const { return pictures_ + objects_ + links_ + others_ > 0; }

 private:
  // Depth-first over siblings and then their children, in document order. Only attributes in the
  // officeDocument relationships namespace are checked, and an empty value never counts as
  // dangling. Example: r:embed="rId7" is returned when ids_ holds only rId1 to rId5.
  xmlAttr* FirstDangling(xmlNode* node) {
    for (; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
        continue;
      for (xmlAttr* attr = node->properties; attr != nullptr; attr = attr->next) {
        if (attr->ns == nullptr || xmlStrcmp(attr->ns->href, X(kRNs)) != 0)
          continue;
        const std::string id = AttributeText(node, reinterpret_cast<const char*>(attr->name), kRNs);
        if (!id.empty() && ids_.count(id) == 0)
          return attr;
      }
      if (xmlAttr* found = FirstDangling(node->children))
        return found;
    }
    return nullptr;
  }

  // The id of this part's relationship to the placeholder picture `placeholder`, made (with the
  // picture) when there is none yet; empty when it could not be written.
  std::string PlaceholderId(const char* placeholder, std::string_view bytes) {
    // The placeholder picture is written only when the part list lacks it: it may have been
    // written for an earlier part or been found in the folder. A failed write gives an empty id,
    // which the callers treat as no placeholder.
    if (!folder_.Parts().Has(placeholder) && !folder_.WriteNewBytes(bytes, placeholder))
      return {};
    // The relationships part is opened only when a placeholder is needed. Parts that only lose
    // links or entries therefore never rewrite their relationships.
    if (!rels_)
      rels_.emplace(folder_, part_);
    // An existing image relationship to the same placeholder is reused, so several lost pictures
    // in one part share one relationship.
    for (const Relationship& rel : rels_->All()) {
      if (IsOfficeRel(rel.type, "image") && AsciiLower(rel.target) == AsciiLower(placeholder))
        return rel.id;
    }
    const std::string id = rels_->Add(OfficeRel("image"), placeholder);
    // Recorded so that FirstDangling treats the new id as held.
    ids_.insert(id);
    return id;
  }

  // Reuses a declaration of `href` that is in scope at `near`. Otherwise it declares one on the
  // root element, so the prefix is in scope for every node of the document.
  xmlNs* Namespace(xmlNode* near, const char* href, const char* prefix) {
    xmlNs* ns = xmlSearchNsByHref(doc_, near, X(href));
    return ns != nullptr ? ns : xmlNewNs(xmlDocGetRootElement(doc_), X(href), X(prefix));
  }

  // A picture whose image is lost shows the placeholder in its place.
  void ShowPlaceholder(xmlNode* blip, xmlAttr* attr, std::string_view name) {
    ++pictures_;
    const std::string id = PlaceholderId(kPictureLost, Bytes(kDesignPictureLostBytes));
    // Only r:embed is pointed at the placeholder. Any other dangling attribute on the blip is
    // removed, and so is r:embed when no placeholder could be written.
    if (name != "embed" || id.empty())
      xmlRemoveProp(attr);
    if (!id.empty())
      xmlSetNsProp(blip, Namespace(blip, kRNs, "r"), X("embed"), X(id.c_str()));
  }

  // A chart or diagram that is lost: its frame becomes a picture of the placeholder, with the
  // frame's name, place and size.
  void ReplaceFrame(xmlNode* frame) {
    // The new p:pic takes the frame's own namespace for presentation elements and DrawingML for
    // its fill, transform and geometry.
    ++objects_;
    const std::string id = PlaceholderId(kObjectLost, Bytes(kDesignObjectLostBytes));
    xmlNs* p = frame->ns;
    xmlNs* a = Namespace(frame, kANs, "a");
    xmlNode* pic = xmlNewDocNode(doc_, p, X("pic"), nullptr);
    xmlNode* nv = xmlNewChild(pic, p, X("nvPicPr"), nullptr);
    // Only id and name are copied from the frame's cNvPr, with a description of what was lost
    // added.
    if (xmlNode* c_nv_pr = ChildNamed(ChildNamed(frame, "nvGraphicFramePr"), "cNvPr")) {
      xmlNode* copy = xmlNewChild(nv, p, X("cNvPr"), nullptr);
      for (const char* kept : {"id", "name"})
        xmlNewProp(copy, X(kept), X(AttributeText(c_nv_pr, kept).c_str()));
      xmlNewProp(copy, X("descr"), X("chart or diagram lost"));
    }
    xmlNewChild(nv, p, X("cNvPicPr"), nullptr);
    xmlNewChild(nv, p, X("nvPr"), nullptr);
    xmlNode* fill = xmlNewChild(pic, p, X("blipFill"), nullptr);
    xmlNode* blip = xmlNewChild(fill, a, X("blip"), nullptr);
    if (!id.empty())
      xmlSetNsProp(blip, Namespace(frame, kRNs, "r"), X("embed"), X(id.c_str()));
    xmlNewChild(xmlNewChild(fill, a, X("stretch"), nullptr), a, X("fillRect"), nullptr);
    xmlNode* shape = xmlNewChild(pic, p, X("spPr"), nullptr);
    xmlNode* xfrm = xmlNewChild(shape, a, X("xfrm"), nullptr);
    // The frame's offset and extent elements are copied into the picture's a:xfrm so the
    // placeholder keeps its place and size.
    if (xmlNode* place = ChildNamed(frame, "xfrm")) {
      for (xmlNode* child = place->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
          xmlAddChild(xfrm, xmlDocCopyNode(child, doc_, 1));
      }
    }
    xmlNode* geometry = xmlNewChild(shape, a, X("prstGeom"), nullptr);
    xmlNewProp(geometry, X("prst"), X("rect"));
    xmlNewChild(geometry, a, X("avLst"), nullptr);
    // Replacing only unlinks the frame, so it is freed here together with the dangling attribute
    // that was found inside it.
    xmlReplaceNode(frame, pic);
    xmlFreeNode(frame);
  }

  // Appends phrases separated by "; " and skips zero counts. Example: pictures_ 2 and links_ 1
  // give "2 pictures whose images are lost keep their places as placeholders; 1 link to a lost
  // part is removed".
  static void Add(std::string& text, int count, const char* one, const char* many) {
    if (count == 0)
      return;
    text += (text.empty() ? "" : "; ") + std::to_string(count) + " " + (count == 1 ? one : many);
  }

  std::string Detail() const {
    std::string text;
    Add(text, pictures_, "picture whose image is lost keeps its place as a placeholder",
        "pictures whose images are lost keep their places as placeholders");
    Add(text, objects_, "chart or diagram that is lost keeps its place as a placeholder",
        "charts or diagrams that are lost keep their places as placeholders");
    Add(text, links_, "link to a lost part is removed", "links to lost parts are removed");
    Add(text, others_, "reference to a lost part is removed",
        "references to lost parts are removed");
    return text;
  }

  FolderEdits& folder_;
  std::string part_;
  xmlDoc* doc_;
  std::set<std::string> ids_;
  std::optional<RelationshipsPart> rels_;
  // Mends counted by kind. Their sum decides Changed, and each one feeds one phrase of Detail.
  int pictures_ = 0, objects_ = 0, links_ = 0, others_ = 0;
};

// Whether `part` uses an id its relationships do not hold, read as a stream: a large part that
// holds all its references is never read as a tree.
bool UsesALostId(const FolderEdits& folder, const std::string& part) {
  // Gets the values of attributes in the r: namespace from a stream. With none at all, nothing can
  // dangle, so the relationships are not even read.
  const std::optional<std::vector<std::string>> used =
      ReadNamespaceAttributes((folder.Folder() / part).string(), kRNs);
  if (!used || used->empty())
    return false;
  XmlDoc rels = folder.Read(RelsPartOf(part));
  std::set<std::string> ids;
  for (const Relationship& rel : RelationshipsOf(rels.get(), part))
    ids.insert(rel.id);
  return std::any_of(used->begin(), used->end(),
                     [&](const std::string& id) { return !id.empty() && ids.count(id) == 0; });
}

// Only names longer than ".xml" that end in it are scanned, which leaves out .rels parts. The
// content types part is skipped whatever its case.
bool IsReferencingXml(const std::string& part) {
  const std::string lower = AsciiLower(part);
  return lower != AsciiLower(kContentTypesName) && lower.size() > 4 &&
         lower.compare(lower.size() - 4, 4, ".xml") == 0;
}

}  // namespace

void KeepLostReferencesVisible(FolderEdits& folder) {
  // A copy is taken because PlaceholderId may add a picture to the part list while the loop runs.
  const std::vector<std::string> names = folder.Parts().names;
  for (const std::string& part : names) {
    if (!IsReferencingXml(part) || !UsesALostId(folder, part))
      continue;
    // A part that cannot be parsed is left as it is.
    XmlDoc doc = folder.Read(part);
    if (!doc)
      continue;
    PartReferences references(folder, part, doc.get());
    // Mends one reference at a time until none is left or kMostMended have been mended.
    for (int mended = 0; mended < kMostMended && references.MendOne(); ++mended) {
    }
    // FolderEdits already notes a failed write as a failure, so the result is not checked here.
    references.Save();
  }
}

}  // namespace zizo::completion
