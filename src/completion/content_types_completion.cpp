// The content types of a salvaged package.
#include "completion/content_types_completion.h"

#include <map>
#include <optional>
#include <set>

#include "completion/part_content_types.h"
#include "workspace/content_types.h"
#include "xml/xml_document.h"

namespace zizo::completion {

namespace fs = std::filesystem;

namespace {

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
std::vector<std::string> CoverParts(xmlNode* root, const PartList& parts,
                                    const std::optional<std::string>& presentation_type) {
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
    if (presentation_type && AsciiLower(part_name) == "/ppt/presentation.xml")
      own = presentation_type;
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

// Takes out every Override whose part is not in the folder (it was lost): a reader holds an
// Override of a part that is not there against the package. How many went.
int RemoveOverridesOfMissingParts(xmlNode* root, const PartList& parts) {
  int removed = 0;
  for (xmlNode* node = root->children; node != nullptr;) {
    xmlNode* next = node->next;
    if (IsElement(node, "Override") &&
        !parts.Has(ResolveTarget("", AttributeText(node, "PartName"))) &&
        AsciiLower(AttributeText(node, "PartName")) !=
            AsciiLower(std::string("/") + kContentTypesName)) {
      xmlUnlinkNode(node);
      xmlFreeNode(node);
      ++removed;
    }
    node = next;
  }
  return removed;
}

}  // namespace

void CompleteContentTypes(FolderEdits& folder, const std::string& fileName) {
  const PartList& parts = folder.Parts();
  XmlDoc doc = folder.Read(kContentTypesName);
  xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (root != nullptr && IsElement(root, "Types")) {
    const int removed = RemoveOverridesOfMissingParts(root, parts);
    const std::vector<std::string> added =
        CoverParts(root, parts, PresentationTypeOfName(fileName));
    const std::string detail =
        removed == 0
            ? std::string()
            : "it no longer gives the content types of " + std::to_string(removed) +
                  (removed == 1 ? " part that is" : " parts that are") + " not in the package";
    if ((removed > 0 || !added.empty()) &&
        folder.WriteChanged(doc.get(), kContentTypesName, detail)) {
      for (const std::string& covered : added)
        folder.Note({EditKind::ContentTypeAdded, kContentTypesName, {}, covered});
    }
    return;
  }
  // Missing or not well-formed: made from the parts that are actually there.
  doc = NewXmlDocument("Types", kTypesNs);
  root = xmlDocGetRootElement(doc.get());
  AddType(root, "Default", "Extension", "rels", DefaultContentType("rels"));
  AddType(root, "Default", "Extension", "xml", DefaultContentType("xml"));
  CoverParts(root, parts, PresentationTypeOfName(fileName));
  folder.WriteNew(doc.get(), kContentTypesName);
}

}  // namespace zizo::completion
