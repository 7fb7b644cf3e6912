// Relationships made to hold in a salvaged package.
#include "completion/relationship_completion.h"

#include "completion/part_content_types.h"
#include "xml/xml_document.h"

namespace zizo::completion {

namespace {

void WriteCoreProperties(FolderEdits& folder) {
  XmlDoc doc(xmlNewDoc(X("1.0")));
  xmlNode* root = xmlNewDocNode(doc.get(), nullptr, X("coreProperties"), nullptr);
  xmlNs* cp = xmlNewNs(
      root, X("http://schemas.openxmlformats.org/package/2006/metadata/core-properties"), X("cp"));
  xmlSetNs(root, cp);
  xmlNewNs(root, X("http://purl.org/dc/elements/1.1/"), X("dc"));
  xmlNewNs(root, X("http://purl.org/dc/terms/"), X("dcterms"));
  xmlNewNs(root, X("http://purl.org/dc/dcmitype/"), X("dcmitype"));
  xmlNewNs(root, X("http://www.w3.org/2001/XMLSchema-instance"), X("xsi"));
  xmlDocSetRootElement(doc.get(), root);
  folder.WriteNew(doc.get(), kCoreProps);
}

void WriteAppProperties(FolderEdits& folder) {
  XmlDoc doc = NewXmlDocument(
      "Properties", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties");
  xmlNewNs(xmlDocGetRootElement(doc.get()),
           X("http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"), X("vt"));
  folder.WriteNew(doc.get(), kAppProps);
}

// The package relationships made anew: to the presentation part (only when there is one: a
// relationship to a part that is not there would stop the package from opening), the document
// properties (written anew when lost) and the thumbnail.
void WriteRootRelationships(FolderEdits& folder) {
  const PartList& parts = folder.Parts();
  if (!parts.Has(kCoreProps))
    WriteCoreProperties(folder);
  if (!parts.Has(kAppProps))
    WriteAppProperties(folder);
  XmlDoc doc = NewXmlDocument("Relationships", kRelsNs);
  xmlNode* root = xmlDocGetRootElement(doc.get());
  std::set<std::string> used;
  auto add = [&](const char* type, const std::string& target) {
    if (parts.Has(target))
      AddRelationship(root, NewRelationshipId(used), type, target);
  };
  add(kOfficeDocumentRel, kPresentation);
  add(kCoreRel, kCoreProps);
  add(kAppRel, kAppProps);
  for (const char* thumbnail : {"docProps/thumbnail.jpeg", "docProps/thumbnail.png"}) {
    if (parts.Has(thumbnail)) {
      add(kThumbnailRel, thumbnail);
      break;
    }
  }
  folder.WriteNew(doc.get(), kRootRels);
}

// Removes the internal relationships of `relsName` whose target part is missing; returns the
// ids removed.
std::set<std::string> PruneRelationships(FolderEdits& folder, const std::string& relsName) {
  const std::string source = PartOfRels(relsName);
  std::set<std::string> removed;
  XmlDoc doc = folder.Read(relsName);
  xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (root == nullptr || !IsElement(root, "Relationships"))
    return removed;
  std::vector<CompletionEdit> dropped;
  xmlNode* next = nullptr;
  for (xmlNode* rel = root->children; rel != nullptr; rel = next) {
    next = rel->next;
    if (!IsElement(rel, "Relationship") || AttributeText(rel, "TargetMode") == "External") {
      continue;
    }
    const std::string target = ResolveTarget(source, AttributeText(rel, "Target"));
    if (target.empty() || folder.Parts().Has(target))
      continue;
    const std::string id = AttributeText(rel, "Id");
    dropped.push_back({EditKind::RelationshipDropped, relsName, id, target});
    removed.insert(id);
    xmlUnlinkNode(rel);
    xmlFreeNode(rel);
  }
  if (removed.empty() || !folder.WriteChanged(doc.get(), relsName, std::string()))
    return {};
  for (CompletionEdit& edit : dropped)
    folder.Note(std::move(edit));
  return removed;
}

// Removes every element of the presentation that refers to one of `ids` (slide, master and
// custom-show list entries alike).
bool RemoveReferences(xmlNode* node, const std::set<std::string>& ids) {
  bool changed = false;
  xmlNode* next = nullptr;
  for (xmlNode* child = node->children; child != nullptr; child = next) {
    next = child->next;
    if (child->type != XML_ELEMENT_NODE)
      continue;
    if (ids.count(AttributeText(child, "id", kRNs)) != 0) {
      xmlUnlinkNode(child);
      xmlFreeNode(child);
      changed = true;
    } else {
      changed = RemoveReferences(child, ids) || changed;
    }
  }
  return changed;
}

// The list entries of `part` that named the relationships just dropped go too.
void RemoveListEntries(FolderEdits& folder, const std::string& part,
                       const std::set<std::string>& ids) {
  XmlDoc doc = folder.Read(part);
  if (doc && RemoveReferences(xmlDocGetRootElement(doc.get()), ids))
    folder.WriteChanged(doc.get(), part,
                        "its list entries of the dropped relationships are removed");
}

// Whether `name` is the relationships part of some part other than the package and the
// presentation: "<folder>/_rels/<file>.rels".
bool IsOtherRelationshipsPart(const std::string& name) {
  const std::string lower = AsciiLower(name);
  const size_t rels_folder = lower.rfind("_rels/");
  return lower != kRootRels && lower != AsciiLower(kPresentationRels) &&
         rels_folder != std::string::npos && (rels_folder == 0 || lower[rels_folder - 1] == '/') &&
         lower.size() >= 5 && lower.compare(lower.size() - 5, 5, ".rels") == 0 &&
         lower.find('/', rels_folder + 6) == std::string::npos;
}

}  // namespace

void CompleteRelationships(FolderEdits& folder) {
  XmlDoc root_rels = folder.Read(kRootRels);
  xmlNode* root = root_rels ? xmlDocGetRootElement(root_rels.get()) : nullptr;
  if (root == nullptr || !IsElement(root, "Relationships")) {
    WriteRootRelationships(folder);
  } else {
    // Document properties the package names but lost are written anew at their place.
    for (xmlNode* rel = root->children; rel != nullptr; rel = rel->next) {
      if (!IsElement(rel, "Relationship"))
        continue;
      const std::string type = AttributeText(rel, "Type");
      const std::string target = ResolveTarget("", AttributeText(rel, "Target"));
      if (type == kCoreRel && target == kCoreProps && !folder.Parts().Has(target)) {
        WriteCoreProperties(folder);
      } else if (type == kAppRel && target == kAppProps && !folder.Parts().Has(target)) {
        WriteAppProperties(folder);
      }
    }
    PruneRelationships(folder, kRootRels);
  }

  std::set<std::string> lost = PruneRelationships(folder, kPresentationRels);
  if (!lost.empty())
    RemoveListEntries(folder, kPresentation, lost);
  // Every other part's relationships to lost parts go too: an office suite refuses a package
  // whose relationship names a part that is not there, but passes over a reference to an id
  // that has no relationship.
  const std::vector<std::string> names = folder.Parts().names;
  for (const std::string& name : names) {
    if (!IsOtherRelationshipsPart(name))
      continue;
    // The relationships of a part that is lost belong to nothing: a reader refuses them.
    if (!folder.Parts().Has(PartOfRels(name))) {
      folder.LeaveOut(name, "the part whose relationships it holds is lost");
      continue;
    }
    const std::set<std::string> dropped = PruneRelationships(folder, name);
    // A master's layout list names its layouts by relationship id: entries of lost ones go.
    const std::string owner = PartOfRels(name);
    if (!dropped.empty() && AsciiLower(owner).rfind("ppt/slidemasters/", 0) == 0)
      RemoveListEntries(folder, owner, dropped);
  }
}

}  // namespace zizo::completion
