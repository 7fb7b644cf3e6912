// The rules a strict reader checks before it opens a presentation package, as the tests check
// them: the package's own (every part has a content type, every relationship names a part that
// is there, every relationships part belongs to a part) and the presentation's (every id a part
// uses is one of its relationships, the main part is named once with the type its file name
// calls for, the slide, master and layout lists are unique and whole, each slide has a layout
// and each layout a master, every XML part is well-formed with namespaces). Its own code, not
// the repair's, so that a fault of the repair is not checked by itself.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/zip_reader.h"

namespace zizo::testing {

enum class StrictRule {
  PartHasContentType,
  OverrideNamesAPart,
  TargetIsThere,
  RelationshipsBelongToAPart,
  UsedIdIsARelationship,
  MainPartNamedOnce,
  MainPartTypeFitsTheName,
  SlideListWhole,
  MasterAndLayoutListsWhole,
  SlideHasOneLayout,
  LayoutHasOneMaster,
  XmlWellFormed,
};

const char* StrictRuleName(StrictRule rule);

struct StrictBreak {
  StrictRule rule;
  std::string detail;  // the part and what is wrong with it
};

// Every rule the package of `parts` breaks, once per place; `fileName` gives the extension.
std::vector<StrictBreak> StrictBreaks(const std::map<std::string, ZipPart>& parts,
                                      const std::string& fileName);

// The breaks of `saved` of rules that `original` keeps: what a strict reader would hold against
// the repair. Empty when the saved package opens wherever the original did.
std::vector<StrictBreak> NewStrictBreaks(const std::map<std::string, ZipPart>& original,
                                         const std::map<std::string, ZipPart>& saved,
                                         const std::string& fileName);

// The same for two package files, as text for a failure message: empty when the saved one
// breaks no rule the original keeps (or cannot be read: the caller checks that on its own).
std::string NewStrictBreaksOfFiles(const std::filesystem::path& original,
                                   const std::filesystem::path& saved);

// The part `target` names from the part `source` ("" for the package), in lower case: a
// fragment alone names `source`, and escapes are decoded.
std::string ResolvedTarget(const std::string& source, const std::string& target);

// The breaks as lines, for a test's failure message.
std::string StrictBreaksText(const std::vector<StrictBreak>& breaks);

}  // namespace zizo::testing
