// The rules a strict reader checks, in the tests' own code.
#include "support/strict_package.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "support/files.h"

namespace zizo::testing {

namespace {

constexpr const char* kRNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kPml = "application/vnd.openxmlformats-officedocument.presentationml.";
// Master and layout ids below this value are flagged, as are duplicates among master and layout
// ids taken together.
constexpr uint64_t kFirstMasterId = 2147483648u;

// Each char goes through unsigned char so tolower never receives a negative value.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// The document of `text`, and whether it is well-formed with namespaces.
Doc Parse(const std::string& text, bool* well_formed = nullptr) {
  // The well-formedness flags are read from the context, so the context is kept until after the
  // document is read and freed only then; the document outlives it.
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (context == nullptr)
    return nullptr;
  // NONET stops any network fetch, and NOERROR with NOWARNING keep the parser from printing
  // anything, since failures show up only through the flags and a null result.
  Doc doc(xmlCtxtReadMemory(
      context, text.data(), static_cast<int>(text.size()), nullptr, nullptr,
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE));
  if (well_formed != nullptr)
    *well_formed = doc && context->wellFormed && context->nsWellFormed;
  xmlFreeParserCtxt(context);
  return doc;
}

// Looks up the attribute in namespace `ns` when given, else the attribute with no namespace; a
// missing attribute gives "".
std::string Attribute(xmlNode* node, const char* name, const char* ns = nullptr) {
  xmlChar* value = ns ? xmlGetNsProp(node, reinterpret_cast<const xmlChar*>(name),
                                     reinterpret_cast<const xmlChar*>(ns))
                      : xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// Only the local name is compared, so an element matches whatever namespace it is in.
bool Named(xmlNode* node, const char* local) {
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST local) == 0;
}

// Visits the element and its following siblings depth-first, each element before its children;
// text and comment nodes are skipped, but their siblings are still walked.
void EachElement(xmlNode* node, const std::function<void(xmlNode*)>& on) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE)
      continue;
    on(node);
    EachElement(node->children, on);
  }
}

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' needs two hex digits after it: "a%2Fb" becomes "a/b", while a trailing "%2" is kept as
    // is.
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

// The part `target` names from the part `source` ("" for the package), in lower case.
std::string Resolve(const std::string& source, std::string target) {
  // Anything from '#' on is dropped before decoding, and an empty target names the source part
  // itself.
  target = PercentDecoded(target.substr(0, target.find('#')));
  if (target.empty())
    return Lower(source);
  // For the package, source is "" and rfind gives npos, so npos + 1 is 0 and the target is taken
  // from the root.
  std::string path =
      target.front() == '/' ? target.substr(1) : source.substr(0, source.rfind('/') + 1) + target;
  std::vector<std::string> segments;
  std::stringstream stream(path);
  // Example: source "ppt/slides/slide1.xml" with target "../slideLayouts/slideLayout1.xml" gives
  // the segments ppt, slides, .., slideLayouts, slideLayout1.xml; ".." drops "slides", which
  // yields "ppt/slidelayouts/slidelayout1.xml". A ".." above the root is ignored.
  for (std::string segment; std::getline(stream, segment, '/');) {
    if (segment == "..") {
      if (!segments.empty())
        segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
  }
  std::string resolved;
  for (const std::string& segment : segments)
    resolved += (resolved.empty() ? "" : "/") + segment;
  return Lower(resolved);
}

struct Relationship {
  std::string id, type, target;  // target resolved, lower case; empty for an external one
};

// Part names are kept in lower case, so each lookup ignores case. Data is held only as pointers
// into the caller's map, which must outlive the Checker.
class Checker {
 public:
  Checker(const std::map<std::string, ZipPart>& parts, const std::string& file_name)
      : extension_(Lower(file_name.substr(file_name.rfind('.') + 1))) {
    for (const auto& [name, part] : parts) {
      // Directory entries and empty names are skipped; names that differ only in case keep one
      // entry, the last in the map's order.
      if (!name.empty() && name.back() != '/')
        parts_[Lower(name)] = {name, &part.data};
    }
  }

  // The content types must be read before any check that uses TypeOf or IsXml, and CheckMainPart
  // sets main_, which CheckPresentation needs. The breaks are moved out, so Run is meant to be
  // called once.
  std::vector<StrictBreak> Run() {
    ReadContentTypes();
    CheckXml();
    CheckContentTypes();
    CheckRelationships();
    CheckMainPart();
    CheckPresentation();
    CheckDesignLinks();
    return std::move(breaks_);
  }

 private:
  struct Part {
    std::string name;
    const std::string* data;
  };

  void Break(StrictRule rule, const std::string& detail) { breaks_.push_back({rule, detail}); }

  bool Has(const std::string& lower) const { return parts_.count(lower) != 0; }

  // An Override wins over a Default. A dot before the last slash means the name has no extension,
  // so "a.b/c" gets no Default type.
  std::string TypeOf(const std::string& lower) const {
    if (const auto over = overrides_.find(lower); over != overrides_.end())
      return over->second;
    const size_t dot = lower.rfind('.');
    const size_t slash = lower.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
      return {};
    const auto by_default = defaults_.find(lower.substr(dot + 1));
    return by_default == defaults_.end() ? std::string() : by_default->second;
  }

  bool IsXml(const std::string& lower) const {
    const std::string type = TypeOf(lower);
    return EndsWith(lower, ".xml") || EndsWith(lower, ".rels") || EndsWith(type, "+xml") ||
           EndsWith(type, "/xml");
  }

  // Without a content types part, both maps stay empty and every other part then breaks
  // PartHasContentType. Override names go through Resolve, so "/ppt/presentation.xml" is stored as
  // "ppt/presentation.xml".
  void ReadContentTypes() {
    const auto types = parts_.find("[content_types].xml");
    if (types == parts_.end())
      return;
    Doc doc = Parse(*types->second.data);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    for (xmlNode* node = root ? root->children : nullptr; node != nullptr; node = node->next) {
      if (Named(node, "Default"))
        defaults_[Lower(Attribute(node, "Extension"))] = Attribute(node, "ContentType");
      else if (Named(node, "Override"))
        overrides_[Resolve("", Attribute(node, "PartName"))] = Attribute(node, "ContentType");
    }
  }

  void CheckContentTypes() {
    for (const auto& [lower, part] : parts_) {
      if (lower != "[content_types].xml" && TypeOf(lower).empty())
        Break(StrictRule::PartHasContentType, part.name + " has no content type");
    }
    for (const auto& [lower, type] : overrides_) {
      if (!Has(lower))
        Break(StrictRule::OverrideNamesAPart,
              "an Override names /" + lower + ", not in the package");
    }
  }

  // A part counts as XML by its name or by its content type, and only such parts are parsed here.
  void CheckXml() {
    for (const auto& [lower, part] : parts_) {
      if (!IsXml(lower))
        continue;
      bool well_formed = false;
      Doc doc = Parse(*part.data, &well_formed);
      if (!well_formed)
        Break(StrictRule::XmlWellFormed, part.name + " is not well-formed with namespaces");
    }
  }

  // The relationships of the part `lower` ("" for the package), as its relationships part
  // holds them; empty when it has none.
  const std::vector<Relationship>& RelationshipsOf(const std::string& lower) {
    // The entry is created before parsing and returned by reference; map references stay valid,
    // and a part without relationships is cached as empty.
    const auto cached = relationships_.find(lower);
    if (cached != relationships_.end())
      return cached->second;
    std::vector<Relationship>& found = relationships_[lower];
    const size_t slash = lower.rfind('/');
    // "ppt/slides/slide1.xml" gives "ppt/slides/_rels/slide1.xml.rels"; for the package, "" has no
    // slash, so npos + 1 makes the substr take the whole empty string and the name is
    // "_rels/.rels".
    const std::string rels =
        (slash == std::string::npos ? std::string() : lower.substr(0, slash + 1)) + "_rels/" +
        lower.substr(slash + 1) + ".rels";
    const auto part = parts_.find(rels);
    if (part == parts_.end())
      return found;
    Doc doc = Parse(*part->second.data);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    for (xmlNode* node = root ? root->children : nullptr; node != nullptr; node = node->next) {
      if (!Named(node, "Relationship"))
        continue;
      // External targets are left empty, so the target checks below skip them.
      const bool external = Attribute(node, "TargetMode") == "External";
      found.push_back({Attribute(node, "Id"), Attribute(node, "Type"),
                       external ? std::string()
                                : Resolve(parts_.count(lower) ? parts_[lower].name : lower,
                                          Attribute(node, "Target"))});
    }
    return found;
  }

  void CheckRelationships() {
    for (const auto& [lower, part] : parts_) {
      if (!EndsWith(lower, ".rels"))
        continue;
      const size_t folder = lower.rfind("_rels/");
      if (folder == std::string::npos)
        continue;
      // 6 is the length of "_rels/" and 5 that of ".rels": "ppt/slides/_rels/slide1.xml.rels"
      // gives "ppt/slides/" + "slide1.xml", and "_rels/.rels" gives "", the package.
      const std::string source =
          lower.substr(0, folder) + lower.substr(folder + 6, lower.size() - folder - 6 - 5);
      if (!source.empty() && !Has(source)) {
        Break(StrictRule::RelationshipsBelongToAPart, part.name + " belongs to no part");
        continue;
      }
      for (const Relationship& rel : RelationshipsOf(source)) {
        if (!rel.target.empty() && !Has(rel.target))
          Break(StrictRule::TargetIsThere,
                part.name + " " + rel.id + " names " + rel.target + ", not in the package");
      }
    }
    // A second pass over all parts checks the ids each non-relationship XML part uses against that
    // part's own relationships.
    for (const auto& [lower, part] : parts_) {
      if (!IsXml(lower) || EndsWith(lower, ".rels") || lower == "[content_types].xml")
        continue;
      CheckUsedIds(lower, part);
    }
  }

  void CheckUsedIds(const std::string& lower, const Part& part) {
    Doc doc = Parse(*part.data);
    if (!doc)
      return;
    std::set<std::string> ids;
    for (const Relationship& rel : RelationshipsOf(lower))
      ids.insert(rel.id);
    EachElement(xmlDocGetRootElement(doc.get()), [&](xmlNode* node) {
      // Any attribute in the relationships namespace counts as a use, whatever its local name
      // (r:id, r:embed and so on). An empty value is not checked.
      for (xmlAttr* attr = node->properties; attr != nullptr; attr = attr->next) {
        if (attr->ns == nullptr || xmlStrcmp(attr->ns->href, BAD_CAST kRNs) != 0)
          continue;
        xmlChar* value = xmlNodeListGetString(doc.get(), attr->children, 1);
        const std::string id = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        if (!id.empty() && ids.count(id) == 0)
          Break(StrictRule::UsedIdIsARelationship,
                part.name + " uses r:" + reinterpret_cast<const char*>(attr->name) + "=\"" + id +
                    "\", no relationship of its part");
      }
    });
  }

  std::string MainType() const {
    const std::string ms = "application/vnd.ms-powerpoint.";
    // An unknown extension gives "", and the type check is then skipped.
    if (extension_ == "pptx")
      return std::string(kPml) + "presentation.main+xml";
    if (extension_ == "pptm" || extension_ == "zizo")
      return ms + "presentation.macroEnabled.main+xml";
    if (extension_ == "potx")
      return std::string(kPml) + "template.main+xml";
    if (extension_ == "potm")
      return ms + "template.macroEnabled.main+xml";
    if (extension_ == "ppsx")
      return std::string(kPml) + "slideshow.main+xml";
    if (extension_ == "ppsm")
      return ms + "slideshow.macroEnabled.main+xml";
    return {};
  }

  void CheckMainPart() {
    std::vector<std::string> mains;
    for (const Relationship& rel : RelationshipsOf(""))
      if (EndsWith(rel.type, "/officeDocument"))
        mains.push_back(rel.target);
    // Zero mains, several mains, or a main that is missing all give one break and leave main_
    // empty, so CheckPresentation does nothing.
    if (mains.size() != 1 || !Has(mains.front())) {
      Break(StrictRule::MainPartNamedOnce,
            "the package relationships name " + std::to_string(mains.size()) + " main parts");
      return;
    }
    main_ = mains.front();
    const std::string wanted = MainType();
    if (!wanted.empty() && TypeOf(main_) != wanted)
      Break(StrictRule::MainPartTypeFitsTheName, main_ + " has the type " + TypeOf(main_) +
                                                     ", where ." + extension_ + " calls for " +
                                                     wanted);
  }

  std::vector<std::string> PartsOfType(const std::string& kind) const {
    std::vector<std::string> found;
    for (const auto& [lower, part] : parts_)
      if (TypeOf(lower) == std::string(kPml) + kind + "+xml")
        found.push_back(lower);
    return found;
  }

  // Gives the first relationship with that id, or "" when none matches.
  std::string TargetOf(const std::string& source, const std::string& id) {
    for (const Relationship& rel : RelationshipsOf(source))
      if (rel.id == id)
        return rel.target;
    return {};
  }

  static uint64_t Number(const std::string& text) {
    // Any 19-digit string fits in uint64_t, so stoull cannot throw here. Empty or non-digit text
    // gives 0, which falls below both id limits and is flagged.
    if (text.empty() || text.size() > 19 || !std::all_of(text.begin(), text.end(), ::isdigit))
      return 0;
    return std::stoull(text);
  }

  void CheckPresentation() {
    if (main_.empty())
      return;
    Doc doc = Parse(*parts_[main_].data);
    if (!doc)
      return;
    std::map<std::string, int> slides_listed;
    std::set<uint64_t> slide_ids, design_ids;
    std::vector<std::string> masters;
    EachElement(xmlDocGetRootElement(doc.get()), [&](xmlNode* node) {
      if (Named(node, "sldId")) {
        const uint64_t id = Number(Attribute(node, "id"));
        // Slide ids are checked only among themselves, while master ids share design_ids with
        // layout ids.
        if (id < 256 || !slide_ids.insert(id).second)
          Break(StrictRule::SlideListWhole,
                "slide id " + Attribute(node, "id") + " is below 256 or twice");
        // Each slide is counted under its resolved target; an r:id with no relationship is counted
        // under "".
        ++slides_listed[TargetOf(main_, Attribute(node, "id", kRNs))];
      } else if (Named(node, "sldMasterId")) {
        const uint64_t id = Number(Attribute(node, "id"));
        if (id < kFirstMasterId || !design_ids.insert(id).second)
          Break(StrictRule::MasterAndLayoutListsWhole,
                "master id " + Attribute(node, "id") + " is low or twice");
        masters.push_back(TargetOf(main_, Attribute(node, "id", kRNs)));
      }
    });
    // A slide is broken if it is listed twice, or if a part typed as a slide is not listed at all,
    // so the list must be whole and unique.
    for (const auto& [slide, times] : slides_listed)
      if (times > 1)
        Break(StrictRule::SlideListWhole, slide + " is listed " + std::to_string(times) + " times");
    for (const std::string& slide : PartsOfType("slide"))
      if (slides_listed.count(slide) == 0)
        Break(StrictRule::SlideListWhole, slide + " is a slide the presentation does not list");
    std::map<std::string, int> layouts_listed;
    // A master that is missing or does not parse is skipped, so its layouts count as unlisted.
    for (const std::string& master : masters) {
      if (!Has(master))
        continue;
      Doc master_doc = Parse(*parts_[master].data);
      if (!master_doc)
        continue;
      EachElement(xmlDocGetRootElement(master_doc.get()), [&](xmlNode* node) {
        if (!Named(node, "sldLayoutId"))
          return;
        const uint64_t id = Number(Attribute(node, "id"));
        if (id < kFirstMasterId || !design_ids.insert(id).second)
          Break(StrictRule::MasterAndLayoutListsWhole,
                master + " lists the layout id " + Attribute(node, "id") + ", low or taken");
        ++layouts_listed[TargetOf(master, Attribute(node, "id", kRNs))];
      });
    }
    // operator[] yields 0 for a layout no master lists, so each layout must be listed exactly once
    // across all masters.
    for (const std::string& layout : PartsOfType("slideLayout"))
      if (layouts_listed[layout] != 1)
        Break(StrictRule::MasterAndLayoutListsWhole,
              layout + " is listed by " + std::to_string(layouts_listed[layout]) + " masters");
  }

  void CheckDesignLinks() {
    // Only relationships whose target is in the package count, so a layout link to a missing part
    // counts as no layout.
    const auto count = [&](const std::string& part, const char* type_end) {
      int found = 0;
      for (const Relationship& rel : RelationshipsOf(part))
        found += EndsWith(rel.type, type_end) && Has(rel.target) ? 1 : 0;
      return found;
    };
    for (const std::string& slide : PartsOfType("slide"))
      if (count(slide, "/slideLayout") != 1)
        Break(StrictRule::SlideHasOneLayout,
              slide + " has " + std::to_string(count(slide, "/slideLayout")) + " layouts");
    for (const std::string& layout : PartsOfType("slideLayout"))
      if (count(layout, "/slideMaster") != 1)
        Break(StrictRule::LayoutHasOneMaster,
              layout + " has " + std::to_string(count(layout, "/slideMaster")) + " masters");
  }

  std::string extension_;
  std::map<std::string, Part> parts_;  // by lower-case name
  std::map<std::string, std::string> defaults_, overrides_;
  std::map<std::string, std::vector<Relationship>> relationships_;
  std::string main_;
  std::vector<StrictBreak> breaks_;
};

}  // namespace

const char* StrictRuleName(StrictRule rule) {
  switch (rule) {
    case StrictRule::PartHasContentType:
      return "every part has a content type";
    case StrictRule::OverrideNamesAPart:
      return "every Override names a part";
    case StrictRule::TargetIsThere:
      return "every relationship target is there";
    case StrictRule::RelationshipsBelongToAPart:
      return "every relationships part belongs to a part";
    case StrictRule::UsedIdIsARelationship:
      return "every id a part uses is its relationship";
    case StrictRule::MainPartNamedOnce:
      return "the package names its main part once";
    case StrictRule::MainPartTypeFitsTheName:
      return "the main part's type fits the file name";
    case StrictRule::SlideListWhole:
      return "the slide list is unique and whole";
    case StrictRule::MasterAndLayoutListsWhole:
      return "the master and layout lists are unique and whole";
    case StrictRule::SlideHasOneLayout:
      return "each slide has one layout";
    case StrictRule::LayoutHasOneMaster:
      return "each layout has one master";
    case StrictRule::XmlWellFormed:
      return "every XML part is well-formed with namespaces";
  }
  // Reached only for a value outside the listed rules.
  return "?";
}

std::vector<StrictBreak> StrictBreaks(const std::map<std::string, ZipPart>& parts,
                                      const std::string& fileName) {
  return Checker(parts, fileName).Run();
}

// Breaks are matched by rule, not by detail: a rule broken anywhere in the original hides every
// break of that rule in the saved package. Both packages are checked with the saved file's name.
std::vector<StrictBreak> NewStrictBreaks(const std::map<std::string, ZipPart>& original,
                                         const std::map<std::string, ZipPart>& saved,
                                         const std::string& fileName) {
  std::set<StrictRule> broken_before;
  for (const StrictBreak& before : StrictBreaks(original, fileName))
    broken_before.insert(before.rule);
  std::vector<StrictBreak> breaks = StrictBreaks(saved, fileName);
  std::erase_if(breaks, [&](const StrictBreak& b) { return broken_before.count(b.rule) != 0; });
  return breaks;
}

std::string NewStrictBreaksOfFiles(const std::filesystem::path& original,
                                   const std::filesystem::path& saved) {
  // A file that cannot be read, or whose contents cannot be read as a zip, gives "", the same text
  // as a save with no new breaks.
  try {
    return StrictBreaksText(NewStrictBreaks(ReadZipParts(ReadFile(original)),
                                            ReadZipParts(ReadFile(saved)),
                                            saved.filename().string()));
  } catch (const std::exception&) {
    return {};
  }
}

std::string ResolvedTarget(const std::string& source, const std::string& target) {
  return Resolve(source, target);
}

// Each break becomes one line indented by two spaces; an empty list gives "".
std::string StrictBreaksText(const std::vector<StrictBreak>& breaks) {
  std::string text;
  for (const StrictBreak& b : breaks)
    text += std::string("  ") + StrictRuleName(b.rule) + ": " + b.detail + "\n";
  return text;
}

}  // namespace zizo::testing
