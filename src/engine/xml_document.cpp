// libxml2 documents of a work folder.
#include "engine/xml_document.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <cstdio>
#include <cstring>

namespace zizo {

// Reinterprets the text's bytes as libxml2's character type; nothing is copied or converted.
const xmlChar* X(const char* text) {
  return reinterpret_cast<const xmlChar*>(text);
}

XmlDoc ReadXmlFile(const std::string& path) {
  // Network access is off and libxml2's error and warning output is silenced; xmlReadFile gives
  // null for a file it cannot parse, and the XmlDoc is built around that result.
  return XmlDoc(xmlReadFile(path.c_str(), nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

XmlDoc NewXmlDocument(const char* name, const char* ns) {
  XmlDoc doc(xmlNewDoc(X("1.0")));
  xmlNode* root = xmlNewDocNode(doc.get(), nullptr, X(name), nullptr);
  // The namespace gets no prefix, so it becomes the root element's default namespace.
  xmlSetNs(root, xmlNewNs(root, X(ns), nullptr));
  xmlDocSetRootElement(doc.get(), root);
  return doc;
}

bool WriteXmlFile(xmlDoc* doc, const std::string& path) {
  doc->standalone = 1;
  // `path` is touched only by the rename, after both save and close succeeded; on any failure the
  // temporary is removed.
  const std::string temporary = path + ".xml-part";
  xmlSaveCtxt* save = xmlSaveToFilename(temporary.c_str(), "UTF-8", 0);
  if (save == nullptr)
    return false;
  const bool saved = xmlSaveDoc(save, doc) >= 0;
  // Close runs even after a failed save, because it releases the context; its result counts
  // because it flushes what the save buffered.
  const bool closed = xmlSaveClose(save) >= 0;
  if (!saved || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

std::string AttributeText(xmlNode* node, const char* name, const char* ns) {
  // With `ns` null, only an attribute with no namespace matches; a missing attribute and an empty
  // one both give empty text.
  xmlChar* value = ns ? xmlGetNsProp(node, X(name), X(ns)) : xmlGetNoNsProp(node, X(name));
  if (value == nullptr)
    return {};
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

bool IsElement(xmlNode* node, const char* localName) {
  // Only the local name is compared, so an element of that name matches in any namespace.
  return node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), localName) == 0;
}

}  // namespace zizo
