// Making a damaged XML part whole again.
#include "xml/xml_recovery.h"

#include <libxml/parser.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <vector>

namespace zizo {

namespace {

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
// Errors are found to within this many bytes: the text is fed to the parser in such steps.
constexpr size_t kStep = 64;
// A whole text is fed in steps this large.
constexpr size_t kLargeStep = 64 * 1024;

struct ParserFree {
  void operator()(xmlParserCtxt* ctxt) const {
    if (ctxt->myDoc != nullptr)
      xmlFreeDoc(ctxt->myDoc);
    xmlFreeParserCtxt(ctxt);
  }
};
using Parser = std::unique_ptr<xmlParserCtxt, ParserFree>;

// A push parser that only checks: it builds no tree and hears of nothing but errors, which it
// keeps to itself. Entities are not looked up: only the predefined ones are known.
Parser NewCheckingParser() {
  static xmlSAXHandler handler = [] {
    xmlSAXHandler h{};
    h.initialized = XML_SAX2_MAGIC;
    h.serror = [](void*, xmlErrorPtr) {};
    return h;
  }();
  Parser parser(xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr));
  if (parser)
    xmlCtxtUseOptions(parser.get(), kParseOptions);
  return parser;
}

// Well-formed with namespaces too: a tag name the damage cut ("<a:schem:rPr>") is an error to a
// reader of package XML.
bool Feed(xmlParserCtxt* ctxt, std::string_view text, bool last) {
  return xmlParseChunk(ctxt, text.data(), static_cast<int>(text.size()), last ? 1 : 0) == 0 &&
         ctxt->wellFormed != 0 && ctxt->nsWellFormed != 0;
}

// The end of the construct that starts at `at` ('<' there): one past its closing '>', or npos
// when the text ends first. Quoted attribute values and a DOCTYPE's internal subset may hold
// '>'.
size_t ConstructEnd(std::string_view text, size_t at) {
  auto after = [&](std::string_view closer) {
    const size_t end = text.find(closer, at);
    return end == std::string_view::npos ? end : end + closer.size();
  };
  const std::string_view rest = text.substr(at);
  if (rest.starts_with("<!--"))
    return after("-->");
  if (rest.starts_with("<![CDATA["))
    return after("]]>");
  if (rest.starts_with("<?"))
    return after("?>");
  char quote = 0;
  int brackets = 0;
  for (size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      quote = c == quote ? 0 : quote;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      brackets = std::max(0, brackets - 1);
    } else if (c == '>' && brackets == 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

std::string_view NameOf(std::string_view tag) {
  size_t end = 0;
  while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) &&
         tag[end] != '/' && tag[end] != '>')
    ++end;
  return tag.substr(0, end);
}

std::string_view LocalName(std::string_view qname) {
  const size_t colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

// The value of the attribute `name` in the start tag `tag` (from '<' to '>').
std::optional<std::string_view> AttributeOf(std::string_view tag, std::string_view name) {
  for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
    size_t i = at + name.size();
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
      ++i;
    if (!starts || i >= tag.size() || tag[i] != '=')
      continue;
    ++i;
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
      ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
      continue;
    const size_t end = tag.find(tag[i], i + 1);
    if (end == std::string_view::npos)
      return std::nullopt;
    return tag.substr(i + 1, end - i - 1);
  }
  return std::nullopt;
}

bool IsShape(std::string_view local) {
  return local == "sp" || local == "pic" || local == "grpSp" || local == "graphicFrame" ||
         local == "cxnSp" || local == "contentPart";
}

struct OpenElement {
  std::string_view name;
  size_t start;  // offset of its '<'
};

// Where a recovered start of a part ends and what is open there: the end of its last whole
// construct, or the start of the first element that is a broken stream's copying rather than
// the part's own.
struct Cut {
  size_t at = 0;
  std::vector<OpenElement> open;
  bool root_seen = false;
  size_t doctype_start = std::string_view::npos;
  size_t doctype_end = std::string_view::npos;
};

// Truncates `cut` to before the element at `depth` of its open ones.
void CutBefore(Cut& cut, size_t depth) {
  cut.at = cut.open[depth].start;
  cut.open.resize(depth);
}

// Scans `text` (well-formed as far as it goes) construct by construct.
Cut FindCut(std::string_view text) {
  Cut cut;
  std::set<std::string_view> shape_ids;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] != '<') {
      at = text.find('<', at);  // text between tags: kept only with the tag after it
      if (at == std::string_view::npos)
        break;
      continue;
    }
    const size_t end = ConstructEnd(text, at);
    if (end == std::string_view::npos)
      break;
    const std::string_view construct = text.substr(at, end - at);
    if (construct.starts_with("<!DOCTYPE")) {
      cut.doctype_start = at;
      cut.doctype_end = end;
    } else if (construct.starts_with("</")) {
      if (!cut.open.empty())
        cut.open.pop_back();
    } else if (!construct.starts_with("<!") && !construct.starts_with("<?")) {
      const std::string_view name = NameOf(construct.substr(1));
      if (cut.open.size() + 1 > kDeepestXmlNesting) {
        cut.at = at;
        return cut;
      }
      if (LocalName(name) == "cNvPr") {
        if (auto id = AttributeOf(construct, "id"); id && !shape_ids.insert(*id).second) {
          // The shape that holds it is a copy of an earlier one: it goes, and all after it.
          size_t depth = cut.open.size();
          while (depth > 0 && !IsShape(LocalName(cut.open[depth - 1].name)))
            --depth;
          if (depth > 0) {
            CutBefore(cut, depth - 1);
          } else {
            cut.at = at;
          }
          return cut;
        }
      }
      cut.root_seen = true;
      if (!construct.ends_with("/>"))
        cut.open.push_back({name, at});
    }
    at = end;
    cut.at = end;
  }
  return cut;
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

bool IsWellFormedXml(std::string_view text) {
  Parser parser = NewCheckingParser();
  if (!parser)
    return false;
  for (size_t at = 0; at < text.size(); at += kLargeStep) {
    if (!Feed(parser.get(), text.substr(at, kLargeStep), false))
      return false;
  }
  return Feed(parser.get(), std::string_view(), true);
}

size_t UndamagedXmlLength(std::string_view text) {
  Parser parser = NewCheckingParser();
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
  const Cut cut = FindCut(text.substr(0, length));
  if (!cut.root_seen || (cut.open.empty() && cut.at == 0))
    return std::nullopt;
  std::string whole;
  whole.reserve(cut.at + 64 * cut.open.size());
  if (cut.doctype_start < cut.at) {
    whole.append(text.substr(0, cut.doctype_start));
    whole.append(text.substr(cut.doctype_end, cut.at - std::min(cut.at, cut.doctype_end)));
  } else {
    whole.append(text.substr(0, cut.at));
  }
  for (auto open = cut.open.rbegin(); open != cut.open.rend(); ++open) {
    whole += "</";
    whole.append(open->name);
    whole += '>';
  }
  // What recovery made must itself be well-formed, or it is no use to anybody.
  if (!IsWellFormedXml(whole))
    return std::nullopt;
  return whole;
}

}  // namespace zizo
