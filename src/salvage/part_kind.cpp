// What a part's name says of it.
#include "salvage/part_kind.h"

#include <algorithm>
#include <initializer_list>

#include "xml/xml_recovery.h"

namespace zizo {

namespace {

// The text after the last dot, lower-cased, or empty when the name has no dot; "media\\Image1.PNG"
// gives "png".
std::string LowerExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(), AsciiLower);
  return extension;
}

bool ExtensionIsOneOf(const std::string& extension, std::initializer_list<const char*> these) {
  return std::any_of(these.begin(), these.end(), [&](const char* e) { return extension == e; });
}

}  // namespace

// Only 'A' to 'Z' change, so bytes of UTF-8 names pass through whatever the locale.
char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The four-iterator std::equal returns false when the lengths differ, so a prefix never matches.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

bool IsRelationshipsPartName(const std::string& entryName) {
  return LowerExtension(entryName) == "rels";
}

bool IsRootPartName(std::string_view entryName) {
  return SameNameIgnoringCase(entryName, "[content_types].xml") ||
         SameNameIgnoringCase(entryName, "_rels\\.rels");
}

// "Xl\\Workbook.xml" becomes "xl/workbook.xml".
std::string RelationshipKey(std::string entryName) {
  std::transform(entryName.begin(), entryName.end(), entryName.begin(), AsciiLower);
  std::replace(entryName.begin(), entryName.end(), '\\', '/');
  return entryName;
}

PartKind KindOfPart(const std::string& name) {
  const std::string extension = LowerExtension(name);
  PartKind kind;
  kind.xml = IsXmlPartName(name);
  // An exact match on the lower-cased extension, so "photo.JPG" counts but "photo.jpg.bak" does
  // not.
  kind.reads_when_cut_short =
      ExtensionIsOneOf(extension, {"jpg", "jpeg", "png", "gif", "mp3", "mp4", "m4a", "m4v"});
  // Every extension that reads when cut short is media too, so media is never false where
  // reads_when_cut_short is true.
  kind.media = kind.reads_when_cut_short ||
               ExtensionIsOneOf(extension, {"bmp", "tif", "tiff", "wmf", "emf", "wav", "wma", "avi",
                                            "wmv", "mov", "mpg", "mpeg"});
  return kind;
}

}  // namespace zizo
