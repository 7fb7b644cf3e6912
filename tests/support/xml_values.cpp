// What the engine tests read back from XML parts of a work folder.
#include "support/xml_values.h"

#include <functional>

#include "xml/xml_document.h"

namespace zizo::testing {

std::vector<std::string> ChildAttributes(const std::filesystem::path& file, const char* element,
                                         const char* attribute, const char* ns) {
  std::vector<std::string> values;
  XmlDoc doc = ReadXmlFile(file.string());
  // A single sentinel value instead of an empty list lets a test tell a broken file apart from one
  // without the element.
  if (!doc)
    return {"<not well-formed>"};
  // Each matching child is recorded before the walk descends into it, so values come in document
  // order and nested matches are all kept.
  std::function<void(xmlNode*)> walk = [&](xmlNode* node) {
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (IsElement(child, element))
        values.push_back(AttributeText(child, attribute, ns));
      walk(child);
    }
  };
  // Starting from the document node makes the root element a child, so it is checked too.
  walk(reinterpret_cast<xmlNode*>(doc.get()));
  return values;
}

}  // namespace zizo::testing
