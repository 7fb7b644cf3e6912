// The parts of a work folder as package completion sees them: which parts are there, where a
// relationship points, the relationships of a part, and writing a part made anew. Shared by
// the pieces of package completion.
#pragma once

#include <libxml/tree.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "completion/package_completion.h"

namespace zizo::completion {

inline constexpr const char* kTypesNs =
    "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr const char* kRelsNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char* kRNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kPNs = "http://schemas.openxmlformats.org/presentationml/2006/main";
inline constexpr const char* kANs = "http://schemas.openxmlformats.org/drawingml/2006/main";

// Relationship types, by the last part of their name under the officeDocument namespace.
inline constexpr const char* kOfficeRelPrefix =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
inline constexpr const char* kOfficeDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr const char* kCoreRel =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
inline constexpr const char* kAppRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
inline constexpr const char* kThumbnailRel =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail";
inline constexpr const char* kVbaProjectRel =
    "http://schemas.microsoft.com/office/2006/relationships/vbaProject";

inline constexpr const char* kRootRels = "_rels/.rels";
inline constexpr const char* kPresentation = "ppt/presentation.xml";
inline constexpr const char* kPresentationRels = "ppt/_rels/presentation.xml.rels";
inline constexpr const char* kCoreProps = "docProps/core.xml";
inline constexpr const char* kAppProps = "docProps/app.xml";

// The parts of the folder by name relative to it, '/'-separated, as found and in lower case.
struct PartList {
  std::vector<std::string> names;
  std::set<std::string> lower;
  bool Has(const std::string& name) const;
  void Add(const std::string& name);
};

PartList ListParts(const std::filesystem::path& folder);

// The part a relationship target names, relative to the package root; `base` is the folder
// of the part that owns the relationships ("ppt/" or "").
std::string ResolveTarget(const std::string& base, const std::string& target);

// "ppt/slides/_rels/slide1.xml.rels" for "ppt/slides/slide1.xml".
std::string RelsPartOf(const std::string& part);
// "ppt/slides/slide1.xml" for "ppt/slides/_rels/slide1.xml.rels": the part whose relationships
// a relationships part holds.
std::string PartOfRels(const std::string& rels);
// "ppt/slides/" for "ppt/slides/slide1.xml".
std::string FolderOf(const std::string& part);
// `target` written relative to the folder `from` ("ppt/slides/"): "../slideLayouts/x.xml".
std::string RelativeTarget(const std::string& from, const std::string& target);

struct Relationship {
  std::string id;
  std::string type;
  std::string target;  // resolved against the owning part's folder; empty for external ones
  xmlNode* node = nullptr;
};
// The relationships of a parsed relationships part; `base` as for ResolveTarget.
std::vector<Relationship> RelationshipsOf(xmlDoc* rels, const std::string& base);
// Whether `type` is the officeDocument relationship type ending in `last` ("slide").
bool IsOfficeRel(const std::string& type, const char* last);
std::string OfficeRel(const char* last);

// An id of the form "rIdN" that `used` does not hold yet; it is added to `used`.
std::string NewRelationshipId(std::set<std::string>& used);

void AddRelationship(xmlNode* root, const std::string& id, const std::string& type,
                     const std::string& target);

// Writes `doc` as the part `name` of `folder`, adds it to `parts` and notes it as synthesised.
bool WritePart(xmlDoc* doc, const std::filesystem::path& folder, const std::string& name,
               PartList& parts, PackageCompletion& result);

// The parts of `parts` whose name is `folder` + `stem` + a number + ".xml", in number order:
// ("ppt/slides/", "slide") gives slide1.xml, slide2.xml, slide10.xml.
std::vector<std::string> NumberedParts(const PartList& parts, const std::string& folder,
                                       const std::string& stem);

}  // namespace zizo::completion
