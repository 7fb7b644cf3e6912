// Making a damaged XML part whole again.
#include "xml/xml_recovery.h"

#include <libxml/parser.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "xml/xml_document.h"

namespace zizo {

namespace {

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
// Errors are found to within this many bytes: the text is fed to the parser in such steps.
constexpr size_t kStep = 64;

struct ParserFree {
  void operator()(xmlParserCtxt* ctxt) const {
    if (ctxt->myDoc != nullptr)
      xmlFreeDoc(ctxt->myDoc);
    xmlFreeParserCtxt(ctxt);
  }
};
using Parser = std::unique_ptr<xmlParserCtxt, ParserFree>;

Parser NewPushParser(int options) {
  Parser parser(xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr));
  if (parser)
    xmlCtxtUseOptions(parser.get(), options);
  return parser;
}

bool Feed(xmlParserCtxt* ctxt, std::string_view text, bool last) {
  return xmlParseChunk(ctxt, text.data(), static_cast<int>(text.size()), last ? 1 : 0) == 0 &&
         ctxt->wellFormed != 0;
}

}  // namespace

bool IsXmlPartName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find_first_of("/\\", dot) != std::string_view::npos)
    return false;
  std::string extension(name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == "xml" || extension == "rels" || extension == "vml";
}

size_t UndamagedXmlLength(std::string_view text) {
  Parser parser = NewPushParser(kParseOptions);
  if (!parser)
    return 0;
  for (size_t at = 0; at < text.size(); at += kStep) {
    if (!Feed(parser.get(), text.substr(at, kStep), false))
      return at;
  }
  return text.size();
}

std::optional<std::string> RecoverXml(std::string_view text) {
  // The parser may see an error only once a later tag is complete: cut again until the start
  // that is kept parses without any.
  size_t length = text.size();
  for (;;) {
    const size_t undamaged = UndamagedXmlLength(text.substr(0, length));
    if (undamaged == length)
      break;
    const size_t last_tag_end = text.substr(0, undamaged).rfind('>');
    if (last_tag_end == std::string_view::npos)
      return std::nullopt;
    length = last_tag_end + 1;
  }
  const size_t last_tag_end = text.substr(0, length).rfind('>');
  if (last_tag_end == std::string_view::npos)
    return std::nullopt;
  length = last_tag_end + 1;

  Parser parser = NewPushParser(kParseOptions | XML_PARSE_RECOVER);
  if (!parser)
    return std::nullopt;
  Feed(parser.get(), text.substr(0, length), false);
  Feed(parser.get(), std::string_view(), true);  // the end: recovery closes what is open
  xmlDoc* doc = parser->myDoc;
  if (doc == nullptr || xmlDocGetRootElement(doc) == nullptr)
    return std::nullopt;
  std::string whole = XmlText(doc);
  // What recovery made must itself be well-formed, or it is no use to anybody.
  if (whole.empty() || !ReadXmlText(whole))
    return std::nullopt;
  return whole;
}

}  // namespace zizo
