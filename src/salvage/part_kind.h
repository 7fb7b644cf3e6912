// What a part's name says of it: XML, or a picture, sound or movie, and whether it is one of the
// package's own parts; the one home of part-name case, which is ASCII only (never the locale's).
#pragma once

#include <string>
#include <string_view>

namespace zizo {

// `c` in lower case, for ASCII letters only.
char AsciiLower(char c);

// Whether `a` and `b` are the same name but for ASCII case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// `entryName` ('\\'-separated, as the entry table holds names) as its relationships write it:
// '/'-separated, lower-cased (ASCII), to be matched against targets.
std::string RelationshipKey(std::string entryName);

// Whether the part `entryName` holds relationships: its name ends in ".rels".
bool IsRelationshipsPartName(const std::string& entryName);

// Whether `entryName` is a package's own root part: its content types or its relationships.
bool IsRootPartName(std::string_view entryName);

struct PartKind {
  bool xml = false;
  // A picture, sound or movie: damaged at one spot, it still shows most of itself.
  bool media = false;
  // A picture, sound or movie whose readers show what a file cut short holds.
  bool reads_when_cut_short = false;
};

PartKind KindOfPart(const std::string& name);

}  // namespace zizo
