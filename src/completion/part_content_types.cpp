// Standard content types of presentation parts.
#include "completion/part_content_types.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace zizo {

namespace {

// One row of the override table: a part gets `type` when its lower-cased folder equals `folder`
// exactly and its file name starts with `stem`. OverrideContentType takes the first row that fits.
struct PartRule {
  // Compared whole, so "/ppt/slides/_rels/slide1.xml.rels", whose folder is "/ppt/slides/_rels/",
  // matches no row.
  std::string_view folder;  // lower case, with the leading and trailing '/'
  // An empty stem matches every XML file in the folder, as for comments and tags. A stem without
  // ".xml", such as "vbaproject.bin", must equal the whole file name.
  std::string_view stem;    // lower-case start of the file name
  std::string_view type;
};

// Parts are matched by folder and the start of their file name, XML parts only.
constexpr std::array<PartRule, 27> kRules{{
    {"/ppt/slides/", "slide",
     "application/vnd.openxmlformats-officedocument.presentationml.slide+xml"},
    {"/ppt/slidelayouts/", "slidelayout",
     "application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml"},
    {"/ppt/slidemasters/", "slidemaster",
     "application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml"},
    {"/ppt/notesslides/", "notesslide",
     "application/vnd.openxmlformats-officedocument.presentationml.notesSlide+xml"},
    {"/ppt/notesmasters/", "notesmaster",
     "application/vnd.openxmlformats-officedocument.presentationml.notesMaster+xml"},
    {"/ppt/handoutmasters/", "handoutmaster",
     "application/vnd.openxmlformats-officedocument.presentationml.handoutMaster+xml"},
    {"/ppt/comments/", "",
     "application/vnd.openxmlformats-officedocument.presentationml.comments+xml"},
    {"/ppt/tags/", "", "application/vnd.openxmlformats-officedocument.presentationml.tags+xml"},
    {"/ppt/", "presprops",
     "application/vnd.openxmlformats-officedocument.presentationml.presProps+xml"},
    {"/ppt/", "viewprops",
     "application/vnd.openxmlformats-officedocument.presentationml.viewProps+xml"},
    {"/ppt/", "tablestyles",
     "application/vnd.openxmlformats-officedocument.presentationml.tableStyles+xml"},
    {"/ppt/", "commentauthors",
     "application/vnd.openxmlformats-officedocument.presentationml.commentAuthors+xml"},
    {"/ppt/theme/", "themeoverride",
     "application/vnd.openxmlformats-officedocument.themeOverride+xml"},
    {"/ppt/theme/", "theme", "application/vnd.openxmlformats-officedocument.theme+xml"},
    {"/ppt/charts/", "chart", "application/vnd.openxmlformats-officedocument.drawingml.chart+xml"},
    {"/ppt/charts/", "style", "application/vnd.ms-office.chartstyle+xml"},
    {"/ppt/charts/", "colors", "application/vnd.ms-office.chartcolorstyle+xml"},
    {"/ppt/diagrams/", "data",
     "application/vnd.openxmlformats-officedocument.drawingml.diagramData+xml"},
    {"/ppt/diagrams/", "layout",
     "application/vnd.openxmlformats-officedocument.drawingml.diagramLayout+xml"},
    {"/ppt/diagrams/", "quickstyle",
     "application/vnd.openxmlformats-officedocument.drawingml.diagramStyle+xml"},
    {"/ppt/diagrams/", "colors",
     "application/vnd.openxmlformats-officedocument.drawingml.diagramColors+xml"},
    {"/ppt/diagrams/", "drawing", "application/vnd.ms-office.drawingml.diagramDrawing+xml"},
    {"/docprops/", "core", "application/vnd.openxmlformats-package.core-properties+xml"},
    {"/docprops/", "app", "application/vnd.openxmlformats-officedocument.extended-properties+xml"},
    {"/docprops/", "custom", "application/vnd.openxmlformats-officedocument.custom-properties+xml"},
    {"/customxml/", "itemprops",
     "application/vnd.openxmlformats-officedocument.customXmlProperties+xml"},
    {"/ppt/", "vbaproject.bin", "application/vnd.ms-office.vbaProject"},
}};

// Extension defaults, keyed in lower case without the dot. DefaultContentType lower-cases its
// argument and scans in order, so the first equal key wins.
constexpr std::array<std::pair<std::string_view, std::string_view>, 33> kDefaults{{
    {"rels", "application/vnd.openxmlformats-package.relationships+xml"},
    {"xml", "application/xml"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"jfif", "image/jpeg"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"bmp", "image/bmp"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"emf", "image/x-emf"},
    {"wmf", "image/x-wmf"},
    {"svg", "image/svg+xml"},
    {"wdp", "image/vnd.ms-photo"},
    {"bin", "application/vnd.openxmlformats-officedocument.oleObject"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xlsm", "application/vnd.ms-excel.sheet.macroEnabled.12"},
    {"xls", "application/vnd.ms-excel"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"doc", "application/msword"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"vml", "application/vnd.openxmlformats-officedocument.vmlDrawing"},
    {"fntdata", "application/x-fontdata"},
    {"odttf", "application/vnd.openxmlformats-officedocument.obfuscatedFont"},
    {"mp4", "video/mp4"},
    {"m4v", "video/mp4"},
    {"wmv", "video/x-ms-wmv"},
    {"avi", "video/x-msvideo"},
    {"mov", "video/quicktime"},
    {"mp3", "audio/mpeg"},
    {"m4a", "audio/mp4"},
    {"wav", "audio/wav"},
    {"wma", "audio/x-ms-wma"},
}};

// The size check comes first so the substr start cannot wrap below zero. An empty `end` always
// matches.
bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

// Takes its argument by value and changes only the bytes 'A' to 'Z'. Every other byte, including
// those above 127, passes unchanged, so non-ASCII letters keep their case.
std::string AsciiLower(std::string text) {
  // The lambda takes unsigned char so that bytes above 127 compare as positive values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  });
  return text;
}

namespace {

// The presentation part's content type by the extension of the file that holds the package.
struct PresentationType {
  // Lower case, without the dot; PresentationTypeOf compares it exactly.
  std::string_view extension;
  const char* type;
};
constexpr PresentationType kPresentationTypes[] = {
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"},
    {"pptm", "application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml"},
    {"potx", "application/vnd.openxmlformats-officedocument.presentationml.template.main+xml"},
    {"potm", "application/vnd.ms-powerpoint.template.macroEnabled.main+xml"},
    {"ppsx", "application/vnd.openxmlformats-officedocument.presentationml.slideshow.main+xml"},
    {"ppsm", "application/vnd.ms-powerpoint.slideshow.macroEnabled.main+xml"},
};

// Expects an already lower-cased extension: "PPTX" finds nothing here.
std::optional<std::string> PresentationTypeOf(std::string_view extension) {
  for (const PresentationType& known : kPresentationTypes) {
    if (known.extension == extension)
      return known.type;
  }
  // For any other extension, including an empty one.
  return std::nullopt;
}

}  // namespace

// Example: "Deck.PPTM" splits at the last dot; "PPTM" is lowered to "pptm", which gives the
// macro-enabled presentation type.
std::optional<std::string> PresentationTypeOfName(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  // A '/' after the last dot means the dot belongs to a folder, as in "my.decks/deck", so the name
  // has no extension. A name without any dot has none either.
  if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos)
    return std::nullopt;
  // "deck." yields an empty extension and so nothing.
  return PresentationTypeOf(AsciiLower(fileName.substr(dot + 1)));
}

std::optional<std::string> OverrideContentType(const std::string& partName, bool macroEnabled) {
  // Lowered once, so the table's lower-case folders and stems also match a name like
  // "/PPT/Slides/Slide1.XML".
  const std::string name = AsciiLower(partName);
  // Checked before the table, which has no row for this part; the type depends only on
  // `macroEnabled`.
  if (name == "/ppt/presentation.xml")
    return PresentationTypeOf(macroEnabled ? "pptm" : "pptx");
  // With no '/', rfind gives npos and npos + 1 wraps to 0. The folder is then empty, which matches
  // no row, and the file is the whole name.
  const size_t slash = name.rfind('/');
  const std::string_view folder = std::string_view(name).substr(0, slash + 1);
  const std::string_view file = std::string_view(name).substr(slash + 1);
  for (const PartRule& rule : kRules) {
    // A part counts as XML by its ".xml" ending. It also counts when the row's stem is the whole
    // file name, which lets the one binary row match "vbaproject.bin".
    const bool xml_part = EndsWith(file, ".xml") || rule.stem == file;
    // Rows are tried in order, so "themeoverride" sits above "theme"; otherwise
    // "/ppt/theme/themeoverride1.xml" would take the plain theme type. substr clamps, so a stem
    // longer than the file simply fails to match.
    if (folder == rule.folder && xml_part && file.substr(0, rule.stem.size()) == rule.stem) {
      return std::string(rule.type);
    }
  }
  // Also returned for a part whose folder is in no row, such as media, which gets its type from an
  // extension default instead.
  return std::nullopt;
}

// Example: "PNG" becomes "png" and gives "image/png"; "xyz" falls through to the octet-stream
// type.
std::string DefaultContentType(const std::string& extension) {
  const std::string key = AsciiLower(extension);
  for (const auto& [ext, type] : kDefaults) {
    if (ext == key)
      return std::string(type);
  }
  return "application/octet-stream";
}

}  // namespace zizo
