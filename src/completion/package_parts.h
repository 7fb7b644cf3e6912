// The parts of a work folder as package completion sees them: which parts are there, where a
// relationship points, the relationships of a part, and the folder being completed, through
// which every part is written and every edit noted. Shared by the pieces of package completion.
#pragma once

#include <libxml/tree.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "completion/package_completion.h"
#include "xml/part_names.h"
#include "xml/xml_document.h"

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
  void Remove(const std::string& name);
};

PartList ListParts(const std::filesystem::path& folder);

// `target` written relative to the folder `from` ("ppt/slides/"): "../slideLayouts/x.xml".
std::string RelativeTarget(const std::string& from, const std::string& target);

struct Relationship {
  std::string id;
  std::string type;
  std::string target;  // resolved against the owning part's folder; empty for external ones
  xmlNode* node = nullptr;
};
// The relationships of a parsed relationships part; `source` as for ResolveTarget.
std::vector<Relationship> RelationshipsOf(xmlDoc* rels, const std::string& source);
// Whether `type` is the officeDocument relationship type ending in `last` ("slide").
bool IsOfficeRel(const std::string& type, const char* last);
std::string OfficeRel(const char* last);

// An id of the form "rIdN" that `used` does not hold yet; it is added to `used`.
std::string NewRelationshipId(std::set<std::string>& used);

void AddRelationship(xmlNode* root, const std::string& id, const std::string& type,
                     const std::string& target);

// The parts of `parts` whose name is `folder` + `stem` + a number + ".xml", in number order:
// ("ppt/slides/", "slide") gives slide1.xml, slide2.xml, slide10.xml.
std::vector<std::string> NumberedParts(const PartList& parts, const std::string& folder,
                                       const std::string& stem);

// The work folder being completed: its parts, and every edit and failure so far. Every part
// completion writes goes through here, so that none is written without its edit or lost
// without its failure.
class FolderEdits {
 public:
  FolderEdits(std::filesystem::path folder, PackageCompletion& result);

  const std::filesystem::path& Folder() const { return folder_; }
  PartList& Parts() { return parts_; }
  const PartList& Parts() const { return parts_; }

  // The well-formed document of `part`, or null when it is missing or not well-formed.
  XmlDoc Read(const std::string& part) const;

  // Writes a part made anew: noted as `kind`, or as replaced where the folder held the part
  // (which could not be read, unless `why` says why it is replaced). False when it could not
  // be written (noted as a failure).
  bool WriteNew(xmlDoc* doc, const std::string& part, EditKind kind = EditKind::WrittenAnew,
                const std::string& why = std::string());
  // Writes a part made anew from `bytes` (a picture), noted as written anew. False when it
  // could not be written (noted as a failure).
  bool WriteNewBytes(std::string_view bytes, const std::string& part);
  // Writes back a part that was read and changed. `detail` says how, for an Edited edit; an
  // empty one notes nothing (the change was noted already, relationship by relationship).
  bool WriteChanged(xmlDoc* doc, const std::string& part, const std::string& detail);

  // Takes a part out of the folder, noted as left out because of `why`. False when it could
  // not be removed (noted as a failure).
  bool LeaveOut(const std::string& part, const std::string& why);

  void Note(CompletionEdit edit) { result_.edits.push_back(std::move(edit)); }

 private:
  bool Write(xmlDoc* doc, const std::string& part);
  // Makes the part's folder and writes it through `write` (0, or its errno): noted as written,
  // or as a failure.
  bool Store(const std::string& part,
             const std::function<int(const std::filesystem::path&)>& write);

  std::filesystem::path folder_;
  PartList parts_;
  PackageCompletion& result_;
};

// The relationships part of `owner` as the folder holds it, or a new one when it holds none
// that can be read. Relationships added to or re-pointed in a part that was there are noted
// one by one; a part made anew is noted once, as written anew, when it is saved.
class RelationshipsPart {
 public:
  // `anew_because`, when not empty, makes a new part whatever the folder holds (the owner is
  // itself written anew), and says why one found is replaced.
  RelationshipsPart(FolderEdits& edits, std::string owner, std::string anew_because = {});

  bool Existed() const { return existed_; }
  xmlDoc* Doc() const { return doc_.get(); }
  std::vector<Relationship> All() const;

  // A new relationship of `type` to the part `target`; its id.
  std::string Add(const std::string& type, const std::string& target);
  // Makes the first relationship of `type` point at `target`, or adds one; its id.
  std::string Point(const std::string& type, const std::string& target);
  // Writes the part when it is new or was changed. False when it could not be written.
  bool Save();

 private:
  FolderEdits& edits_;
  std::string owner_;
  std::string name_;
  std::string anew_because_;
  XmlDoc doc_;
  bool existed_ = false;
  bool changed_ = false;
};

}  // namespace zizo::completion
