// Relationships made to hold in a salvaged package.
#include "completion/relationship_completion.h"

#include "completion/part_content_types.h"
#include "xml/xml_document.h"

namespace zizo::completion {

namespace fs = std::filesystem;

namespace {

void WriteCoreProperties(const fs::path& folder, PartList& parts, PackageCompletion& result) {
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
  WritePart(doc.get(), folder, kCoreProps, parts, result);
}

void WriteAppProperties(const fs::path& folder, PartList& parts, PackageCompletion& result) {
  XmlDoc doc = NewXmlDocument(
      "Properties", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties");
  xmlNewNs(xmlDocGetRootElement(doc.get()),
           X("http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"), X("vt"));
  WritePart(doc.get(), folder, kAppProps, parts, result);
}

void WriteRootRelationships(const fs::path& folder, PartList& parts, PackageCompletion& result) {
  if (!parts.Has(kCoreProps))
    WriteCoreProperties(folder, parts, result);
  if (!parts.Has(kAppProps))
    WriteAppProperties(folder, parts, result);
  XmlDoc doc = NewXmlDocument("Relationships", kRelsNs);
  xmlNode* root = xmlDocGetRootElement(doc.get());
  AddRelationship(root, "rId1", kOfficeDocumentRel, kPresentation);
  AddRelationship(root, "rId2", kCoreRel, kCoreProps);
  AddRelationship(root, "rId3", kAppRel, kAppProps);
  for (const char* thumbnail : {"docProps/thumbnail.jpeg", "docProps/thumbnail.png"}) {
    if (parts.Has(thumbnail)) {
      AddRelationship(root, "rId4", kThumbnailRel, thumbnail);
      break;
    }
  }
  WritePart(doc.get(), folder, kRootRels, parts, result);
}

// Removes the internal relationships of `relsName` whose target part is missing; returns the
// ids removed.
std::set<std::string> PruneRelationships(const fs::path& folder, const std::string& relsName,
                                         const std::string& base, const PartList& parts,
                                         PackageCompletion& result) {
  std::set<std::string> removed;
  XmlDoc doc = ReadXmlFile((folder / relsName).string());
  xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (root == nullptr || !IsElement(root, "Relationships"))
    return removed;
  xmlNode* next = nullptr;
  for (xmlNode* rel = root->children; rel != nullptr; rel = next) {
    next = rel->next;
    if (!IsElement(rel, "Relationship") || AttributeText(rel, "TargetMode") == "External") {
      continue;
    }
    const std::string target = ResolveTarget(base, AttributeText(rel, "Target"));
    if (target.empty() || parts.Has(target))
      continue;
    const std::string id = AttributeText(rel, "Id");
    result.dropped.push_back({relsName, id, target});
    removed.insert(id);
    xmlUnlinkNode(rel);
    xmlFreeNode(rel);
  }
  if (!removed.empty())
    WriteXmlFile(doc.get(), (folder / relsName).string());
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

}  // namespace

void CompleteRelationships(const fs::path& folder, PartList& parts, PackageCompletion& result) {
  XmlDoc root_rels = ReadXmlFile((folder / kRootRels).string());
  xmlNode* root = root_rels ? xmlDocGetRootElement(root_rels.get()) : nullptr;
  if (root == nullptr || !IsElement(root, "Relationships")) {
    WriteRootRelationships(folder, parts, result);
  } else {
    // Document properties the package names but lost are written anew at their place.
    for (xmlNode* rel = root->children; rel != nullptr; rel = rel->next) {
      if (!IsElement(rel, "Relationship"))
        continue;
      const std::string type = AttributeText(rel, "Type");
      const std::string target = ResolveTarget("", AttributeText(rel, "Target"));
      if (type == kCoreRel && target == kCoreProps && !parts.Has(target)) {
        WriteCoreProperties(folder, parts, result);
      } else if (type == kAppRel && target == kAppProps && !parts.Has(target)) {
        WriteAppProperties(folder, parts, result);
      }
    }
    PruneRelationships(folder, kRootRels, "", parts, result);
  }

  std::set<std::string> lost = PruneRelationships(folder, kPresentationRels, "ppt/", parts, result);
  if (!lost.empty()) {
    XmlDoc presentation = ReadXmlFile((folder / kPresentation).string());
    if (presentation && RemoveReferences(xmlDocGetRootElement(presentation.get()), lost)) {
      WriteXmlFile(presentation.get(), (folder / kPresentation).string());
    }
  }
  // Every other part's relationships to lost parts go too: an office suite refuses a package
  // whose relationship names a part that is not there, but passes over a reference to an id
  // that has no relationship.
  for (const std::string& name : parts.names) {
    const std::string lower = AsciiLower(name);
    const size_t rels_folder = lower.rfind("_rels/");
    if (lower == kRootRels || lower == AsciiLower(kPresentationRels) ||
        rels_folder == std::string::npos || (rels_folder > 0 && lower[rels_folder - 1] != '/') ||
        lower.size() < 5 || lower.compare(lower.size() - 5, 5, ".rels") != 0 ||
        lower.find('/', rels_folder + 6) != std::string::npos) {
      continue;
    }
    const std::set<std::string> dropped =
        PruneRelationships(folder, name, name.substr(0, rels_folder), parts, result);
    // A master's layout list names its layouts by relationship id: entries of lost ones go.
    const std::string owner = PartOfRels(name);
    if (!dropped.empty() && AsciiLower(owner).rfind("ppt/slidemasters/", 0) == 0) {
      XmlDoc master = ReadXmlFile((folder / owner).string());
      if (master && RemoveReferences(xmlDocGetRootElement(master.get()), dropped))
        WriteXmlFile(master.get(), (folder / owner).string());
    }
  }
}

}  // namespace zizo::completion
