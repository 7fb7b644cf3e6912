// Making a salvaged work folder open as a presentation.
#include "engine/package_completion.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "engine/content_types.h"
#include "engine/part_content_types.h"
#include "engine/xml_document.h"

namespace zizo {

namespace {

namespace fs = std::filesystem;

constexpr const char* kTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr const char* kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kRNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kOfficeDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr const char* kCoreRel =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
constexpr const char* kAppRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
constexpr const char* kThumbnailRel =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail";
constexpr const char* kRootRels = "_rels/.rels";
constexpr const char* kPresentation = "ppt/presentation.xml";
constexpr const char* kPresentationRels = "ppt/_rels/presentation.xml.rels";
constexpr const char* kCoreProps = "docProps/core.xml";
constexpr const char* kAppProps = "docProps/app.xml";

// The parts of the folder by name relative to it, '/'-separated, as found and in lower case.
struct PartList {
  std::vector<std::string> names;
  std::set<std::string> lower;
  bool Has(const std::string& name) const { return lower.count(AsciiLower(name)) != 0; }
  void Add(const std::string& name) {
    if (lower.insert(AsciiLower(name)).second)
      names.push_back(name);
  }
};

PartList ListParts(const fs::path& folder) {
  PartList parts;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, error), end;
  for (; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error) || it->is_symlink(error))
      continue;
    std::string name = it->path().lexically_relative(folder).generic_string();
    if (name != kContentTypesName)
      parts.Add(name);
  }
  return parts;
}

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The part a relationship target names, relative to the package root; `base` is the folder
// of the part that owns the relationships ("ppt/" or "").
std::string ResolveTarget(const std::string& base, const std::string& target) {
  std::string path = PercentDecoded(target.substr(0, target.find('#')));
  path = !path.empty() && path[0] == '/' ? path.substr(1) : base + path;
  std::vector<std::string> parts;
  std::stringstream stream(path);
  std::string part;
  while (std::getline(stream, part, '/')) {
    if (part.empty() || part == ".")
      continue;
    if (part == "..") {
      if (!parts.empty())
        parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string resolved;
  for (const std::string& p : parts)
    resolved += (resolved.empty() ? "" : "/") + p;
  return resolved;
}

bool EnsureFolderOf(const fs::path& file) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  return !error;
}

bool WritePart(xmlDoc* doc, const fs::path& folder, const std::string& name, PartList& parts,
               PackageCompletion& result) {
  const fs::path path = folder / name;
  if (!EnsureFolderOf(path) || !WriteXmlFile(doc, path.string()))
    return false;
  parts.Add(name);
  result.synthesised.push_back(name);
  return true;
}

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

void AddRelationship(xmlNode* root, const std::string& id, const char* type, const char* target) {
  xmlNode* rel = xmlNewChild(root, root->ns, X("Relationship"), nullptr);
  xmlNewProp(rel, X("Id"), X(id.c_str()));
  xmlNewProp(rel, X("Type"), X(type));
  xmlNewProp(rel, X("Target"), X(target));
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
    PruneRelationships(folder, name, name.substr(0, rels_folder), parts, result);
  }
}

std::string ExtensionOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash)
             ? std::string()
             : name.substr(dot + 1);
}

void AddType(xmlNode* root, const char* element, const char* key, const std::string& value,
             const std::string& type) {
  xmlNode* node = xmlNewChild(root, root->ns, X(element), nullptr);
  xmlNewProp(node, X(key), X(value.c_str()));
  xmlNewProp(node, X("ContentType"), X(type.c_str()));
}

// Adds a Default or Override to `root` for every part that nothing in it covers yet; returns
// what was added. A part with a type of its own (a slide, say) is covered by a Default only
// when that Default gives it the same type.
std::vector<std::string> CoverParts(xmlNode* root, const PartList& parts) {
  std::map<std::string, std::string> defaults;  // extension -> type
  std::set<std::string> overrides;
  for (xmlNode* node = root->children; node != nullptr; node = node->next) {
    if (IsElement(node, "Default")) {
      defaults.emplace(AsciiLower(AttributeText(node, "Extension")),
                       AttributeText(node, "ContentType"));
    }
    if (IsElement(node, "Override"))
      overrides.insert(AsciiLower(AttributeText(node, "PartName")));
  }
  const bool macro_enabled = parts.Has("ppt/vbaProject.bin");
  std::vector<std::string> added;
  for (const std::string& name : parts.names) {
    const std::string part_name = "/" + name;
    const std::string extension = AsciiLower(ExtensionOf(name));
    if (overrides.count(AsciiLower(part_name)) != 0)
      continue;
    const auto by_default = defaults.find(extension);
    std::optional<std::string> own = OverrideContentType(part_name, macro_enabled);
    if (!own && extension.empty())
      own = DefaultContentType(extension);
    if (own && (by_default == defaults.end() || by_default->second != *own)) {
      AddType(root, "Override", "PartName", part_name, *own);
      overrides.insert(AsciiLower(part_name));
      added.push_back(part_name);
    } else if (!own && by_default == defaults.end()) {
      AddType(root, "Default", "Extension", extension, DefaultContentType(extension));
      defaults.emplace(extension, DefaultContentType(extension));
      added.push_back("*." + extension);
    }
  }
  return added;
}

void CompleteContentTypes(const fs::path& folder, const PartList& parts,
                          PackageCompletion& result) {
  const fs::path path = folder / kContentTypesName;
  XmlDoc doc = ReadXmlFile(path.string());
  xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (root != nullptr && IsElement(root, "Types")) {
    result.typesAdded = CoverParts(root, parts);
    if (!result.typesAdded.empty())
      WriteXmlFile(doc.get(), path.string());
    return;
  }
  // Missing or not well-formed: made from the parts that are actually there.
  doc = NewXmlDocument("Types", kTypesNs);
  root = xmlDocGetRootElement(doc.get());
  AddType(root, "Default", "Extension", "rels", DefaultContentType("rels"));
  AddType(root, "Default", "Extension", "xml", DefaultContentType("xml"));
  CoverParts(root, parts);
  if (WriteXmlFile(doc.get(), path.string()))
    result.synthesised.push_back(kContentTypesName);
}

}  // namespace

PackageCompletion CompletePackage(const std::string& workFolder) {
  PackageCompletion result;
  const fs::path folder(workFolder);
  PartList parts = ListParts(folder);
  CompleteRelationships(folder, parts, result);
  CompleteContentTypes(folder, parts, result);
  return result;
}

}  // namespace zizo
