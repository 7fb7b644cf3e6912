// libxml2 documents of a work folder.
#include "xml/xml_document.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <cerrno>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/file_io.h"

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
  std::error_code error;
  std::unique_ptr<AtomicFile> file = AtomicFile::Create(path, error);
  if (!file)
    return error.value();
  if (!WriteFully(file->Fd(), text.data(), text.size()))
    return errno;
  return file->Commit(error) ? 0 : error.value();
}

std::string XmlText(xmlDoc* doc) {
  doc->standalone = 1;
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
