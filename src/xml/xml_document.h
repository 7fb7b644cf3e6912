// A libxml2 document owned once, read from and written to files of a work folder. Parsing
// never reaches the network, never loads a DTD and never expands entities, and says nothing
// on standard error: a salvaged part is untrusted input.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zizo {

struct XmlDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocFree>;

// The well-formed document in `path`, or null when it is missing or not well-formed.
XmlDoc ReadXmlFile(const std::string& path);

// The well-formed document in `text`, or null when it is not well-formed.
XmlDoc ReadXmlText(std::string_view text);

// The attributes `names` of every element whose local name is `localName` in the XML file at
// `path`, in document order, read as a stream: however large the part, no tree of it is held.
// Nothing when the file is missing or not well-formed.
using ElementAttributes = std::vector<std::string>;  // in the order of `names`, "" when absent
std::optional<std::vector<ElementAttributes>> ReadElements(const std::string& path,
                                                           const char* localName,
                                                           const std::vector<const char*>& names);

// The values of every attribute in the namespace `ns` of the XML file at `path`, in document
// order, read as a stream as ReadElements reads. Nothing when the file is missing or not
// well-formed.
std::optional<std::vector<std::string>> ReadNamespaceAttributes(const std::string& path,
                                                                const char* ns);

// A new document whose root element `name` is in the default namespace `ns`.
XmlDoc NewXmlDocument(const char* name, const char* ns);

// Writes `doc` as UTF-8 with a standalone declaration through a temporary file beside `path`,
// so a part is either replaced whole or left as it was. The text is made in memory and every
// write of it is checked: a short write (a file size limit, a full disk) fails the part instead
// of leaving it cut. 0, or the errno of what failed (ENOMEM when the text could not be made).
[[nodiscard]] int WriteXmlFile(xmlDoc* doc, const std::string& path);

// `doc` as UTF-8 text with a standalone declaration, as WriteXmlFile writes it; empty when it
// could not be made. A document type declaration and the entity references it alone could
// define are left out: package XML has none.
std::string XmlText(xmlDoc* doc);

// Helpers over libxml2's unsigned-char strings.
const xmlChar* X(const char* text);
std::string AttributeText(xmlNode* node, const char* name, const char* ns = nullptr);
bool IsElement(xmlNode* node, const char* localName);

}  // namespace zizo
