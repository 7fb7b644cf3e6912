// libxml2 documents of a work folder.
#include "xml/xml_document.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlsave.h>

#include <cerrno>
#include <cstring>

#include "platform/atomic_file.h"

namespace zizo {

const xmlChar* X(const char* text) {
  return reinterpret_cast<const xmlChar*>(text);
}

XmlDoc ReadXmlFile(const std::string& path) {
  return XmlDoc(xmlReadFile(path.c_str(), nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

XmlDoc ReadXmlText(std::string_view text) {
  return XmlDoc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

namespace {

using TextReader = std::unique_ptr<xmlTextReader, void (*)(xmlTextReader*)>;

// A stream reader of the XML file at `path`, which parses as ReadXmlFile does.
TextReader OpenTextReader(const std::string& path) {
  return TextReader(xmlReaderForFile(path.c_str(), nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                    xmlFreeTextReader);
}

}  // namespace

std::optional<std::vector<ElementAttributes>> ReadElements(const std::string& path,
                                                           const char* localName,
                                                           const std::vector<const char*>& names) {
  TextReader reader = OpenTextReader(path);
  if (!reader)
    return std::nullopt;
  std::vector<ElementAttributes> found;
  int result = 0;
  while ((result = xmlTextReaderRead(reader.get())) == 1) {
    if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT)
      continue;
    const xmlChar* local = xmlTextReaderConstLocalName(reader.get());
    if (local == nullptr || std::strcmp(reinterpret_cast<const char*>(local), localName) != 0)
      continue;
    ElementAttributes values;
    for (const char* name : names) {
      xmlChar* value = xmlTextReaderGetAttribute(reader.get(), X(name));
      values.emplace_back(value != nullptr ? reinterpret_cast<const char*>(value) : "");
      xmlFree(value);
    }
    found.push_back(std::move(values));
  }
  if (result != 0)
    return std::nullopt;  // not well-formed
  return found;
}

std::optional<std::vector<std::string>> ReadNamespaceAttributes(const std::string& path,
                                                                const char* ns) {
  TextReader reader = OpenTextReader(path);
  if (!reader)
    return std::nullopt;
  std::vector<std::string> found;
  int result = 0;
  while ((result = xmlTextReaderRead(reader.get())) == 1) {
    if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT)
      continue;
    for (int more = xmlTextReaderMoveToFirstAttribute(reader.get()); more == 1;
         more = xmlTextReaderMoveToNextAttribute(reader.get())) {
      const xmlChar* uri = xmlTextReaderConstNamespaceUri(reader.get());
      const xmlChar* value = xmlTextReaderConstValue(reader.get());
      if (uri != nullptr && value != nullptr &&
          std::strcmp(reinterpret_cast<const char*>(uri), ns) == 0)
        found.emplace_back(reinterpret_cast<const char*>(value));
    }
    xmlTextReaderMoveToElement(reader.get());
  }
  if (result != 0)
    return std::nullopt;  // not well-formed
  return found;
}

XmlDoc NewXmlDocument(const char* name, const char* ns) {
  XmlDoc doc(xmlNewDoc(X("1.0")));
  xmlNode* root = xmlNewDocNode(doc.get(), nullptr, X(name), nullptr);
  xmlSetNs(root, xmlNewNs(root, X(ns), nullptr));
  xmlDocSetRootElement(doc.get(), root);
  return doc;
}

int WriteXmlFile(xmlDoc* doc, const std::string& path) {
  // libxml2's own file output takes a short write as done and says nothing of a failed flush
  // at close, so the text is made first and written here.
  const std::string text = XmlText(doc);
  if (text.empty())
    return ENOMEM;
  return WriteWholeFile(path, text);
}

namespace {

// Removes every reference to an entity below `node`: without the DTD that declared them they
// would name nothing, and no reader should expand them.
void DropEntityReferences(xmlNode* node) {
  xmlNode* next = nullptr;
  for (xmlNode* child = node->children; child != nullptr; child = next) {
    next = child->next;
    if (child->type == XML_ENTITY_REF_NODE) {
      xmlUnlinkNode(child);
      xmlFreeNode(child);
    } else if (child->type == XML_ELEMENT_NODE) {
      DropEntityReferences(child);
    }
  }
}

// Package XML allows no DTD: what a damaged or hostile part declared (external entities,
// parameter entities, entities that expand without end) is not written on.
void DropDoctype(xmlDoc* doc) {
  if (xmlDtd* dtd = xmlGetIntSubset(doc)) {
    xmlUnlinkNode(reinterpret_cast<xmlNode*>(dtd));
    xmlFreeDtd(dtd);
  }
  if (xmlNode* root = xmlDocGetRootElement(doc))
    DropEntityReferences(root);
}

}  // namespace

std::string XmlText(xmlDoc* doc) {
  doc->standalone = 1;
  DropDoctype(doc);
  xmlBuffer* buffer = xmlBufferCreate();
  if (buffer == nullptr)
    return {};
  std::string text;
  if (xmlSaveCtxt* save = xmlSaveToBuffer(buffer, "UTF-8", 0)) {
    const bool saved = xmlSaveDoc(save, doc) >= 0;
    if (xmlSaveClose(save) >= 0 && saved)
      text.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                  static_cast<size_t>(xmlBufferLength(buffer)));
  }
  xmlBufferFree(buffer);
  return text;
}

std::string AttributeText(xmlNode* node, const char* name, const char* ns) {
  xmlChar* value = ns ? xmlGetNsProp(node, X(name), X(ns)) : xmlGetNoNsProp(node, X(name));
  if (value == nullptr)
    return {};
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

bool IsElement(xmlNode* node, const char* localName) {
  return node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), localName) == 0;
}

}  // namespace zizo
