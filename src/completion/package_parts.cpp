// The parts of a work folder as package completion sees them.
#include "completion/package_parts.h"

#include <algorithm>
#include <functional>

#include "completion/part_content_types.h"
#include "platform/atomic_file.h"
#include "workspace/content_types.h"
#include "xml/xml_document.h"

namespace zizo::completion {

namespace fs = std::filesystem;

// Lookup ignores case: "PPT/Slides/Slide1.xml" is found when "ppt/slides/slide1.xml" was added.
bool PartList::Has(const std::string& name) const {
  return lower.count(AsciiLower(name)) != 0;
}

// A name already held in any case is ignored. `names` therefore keeps the first spelling and never
// holds two names that differ only in case.
void PartList::Add(const std::string& name) {
  if (lower.insert(AsciiLower(name)).second)
    names.push_back(name);
}

// Removes every spelling of the name from `names`, which keeps both members in step.
void PartList::Remove(const std::string& name) {
  if (lower.erase(AsciiLower(name)) != 0)
    std::erase_if(names, [&](const std::string& n) { return AsciiLower(n) == AsciiLower(name); });
}

// An error ends the walk and returns the parts found so far. Symlinks and anything that is not a
// regular file are skipped, and the content types part is never listed.
PartList ListParts(const fs::path& folder) {
  PartList parts;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, error), end;
  for (; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error) || it->is_symlink(error))
      continue;
    std::string name = it->path().lexically_relative(folder).generic_string();
    if (name != kContentTypesName)
      parts.Add(name);
  }
  return parts;
}

// The last segment of `target`, its file name, is never counted as common. Example: "ppt/slides/"
// and "ppt/slideLayouts/slideLayout1.xml" share "ppt", which gives
// "../slideLayouts/slideLayout1.xml".
std::string RelativeTarget(const std::string& from, const std::string& target) {
  const std::vector<std::string> a = SplitPath(from), b = SplitPath(target);
  size_t common = 0;
  while (common < a.size() && common + 1 < b.size() && a[common] == b[common])
    ++common;
  std::string relative;
  for (size_t i = common; i < a.size(); ++i)
    relative += "../";
  for (size_t i = common; i < b.size(); ++i)
    relative += b[i] + (i + 1 < b.size() ? "/" : "");
  return relative;
}

// A null document, or one with another root, gives no relationships. External targets stay empty
// so they never match a part name, and `node` lets callers change the element in place.
std::vector<Relationship> RelationshipsOf(xmlDoc* rels, const std::string& source) {
  std::vector<Relationship> found;
  xmlNode* root = rels ? xmlDocGetRootElement(rels) : nullptr;
  if (root == nullptr || !IsElement(root, "Relationships"))
    return found;
  for (xmlNode* rel = root->children; rel != nullptr; rel = rel->next) {
    if (!IsElement(rel, "Relationship"))
      continue;
    const bool external = AttributeText(rel, "TargetMode") == "External";
    found.push_back({AttributeText(rel, "Id"), AttributeText(rel, "Type"),
                     external ? std::string() : ResolveTarget(source, AttributeText(rel, "Target")),
                     rel});
  }
  return found;
}

bool IsOfficeRel(const std::string& type, const char* last) {
  return type == OfficeRel(last);
}

std::string OfficeRel(const char* last) {
  return std::string(kOfficeRelPrefix) + last;
}

// Takes the lowest free number: with rId1 and rId3 used, it returns rId2.
std::string NewRelationshipId(std::set<std::string>& used) {
  for (int n = 1;; ++n) {
    std::string id = "rId" + std::to_string(n);
    if (used.insert(id).second)
      return id;
  }
}

void AddRelationship(xmlNode* root, const std::string& id, const std::string& type,
                     const std::string& target) {
  xmlNode* rel = xmlNewChild(root, root->ns, X("Relationship"), nullptr);
  xmlNewProp(rel, X("Id"), X(id.c_str()));
  xmlNewProp(rel, X("Type"), X(type.c_str()));
  xmlNewProp(rel, X("Target"), X(target.c_str()));
}

// Numbers compare as numbers, so slide10 sorts after slide2. At most nine digits keep stoul in
// range, and equal numbers such as slide01 and slide1 are ordered by name.
std::vector<std::string> NumberedParts(const PartList& parts, const std::string& folder,
                                       const std::string& stem) {
  std::vector<std::pair<unsigned long, std::string>> numbered;
  const std::string prefix = AsciiLower(folder + stem);
  for (const std::string& name : parts.names) {
    const std::string lower = AsciiLower(name);
    if (lower.rfind(prefix, 0) != 0 || lower.size() <= prefix.size() + 4 ||
        lower.compare(lower.size() - 4, 4, ".xml") != 0)
      continue;
    const std::string digits = lower.substr(prefix.size(), lower.size() - prefix.size() - 4);
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    numbered.emplace_back(std::stoul(digits), name);
  }
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::string> ordered;
  for (auto& [number, name] : numbered)
    ordered.push_back(name);
  return ordered;
}

// parts_ is declared after folder_, so folder_ is set before ListParts reads it.
FolderEdits::FolderEdits(fs::path folder, PackageCompletion& result)
    : folder_(std::move(folder)), parts_(ListParts(folder_)), result_(result) {}

XmlDoc FolderEdits::Read(const std::string& part) const {
  return ReadXmlFile((folder_ / part).string());
}

bool FolderEdits::Write(xmlDoc* doc, const std::string& part) {
  return Store(part, [doc](const fs::path& path) { return WriteXmlFile(doc, path.string()); });
}

// When the folder cannot be made, its error code is the failure and `write` is not called. Each
// outcome is recorded: a failure in `failures`, a success in `written`.
bool FolderEdits::Store(const std::string& part, const std::function<int(const fs::path&)>& write) {
  const fs::path path = folder_ / part;
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  const int failure = error ? error.value() : write(path);
  if (failure != 0) {
    result_.failures.push_back({part, failure});
    return false;
  }
  result_.written.insert(part);
  return true;
}

bool FolderEdits::WriteNew(xmlDoc* doc, const std::string& part, EditKind kind,
                           const std::string& why) {
  std::error_code error;
  // Checked before the write, which creates the file. The disk check also catches files the part
  // list does not name, such as the content types part.
  const bool was_there = parts_.Has(part) || fs::is_regular_file(folder_ / part, error);
  if (!Write(doc, part))
    return false;
  parts_.Add(part);
  // Replaced only overrides WrittenAnew; other kinds, such as EmptySlide, are noted as given.
  if (kind == EditKind::WrittenAnew && was_there) {
    Note({EditKind::Replaced, part, {}, {}, {}, why});
  } else {
    Note({kind, part});
  }
  return true;
}

bool FolderEdits::WriteNewBytes(std::string_view bytes, const std::string& part) {
  if (!Store(part, [bytes](const fs::path& path) { return WriteWholeFile(path, bytes); }))
    return false;
  parts_.Add(part);
  Note({EditKind::WrittenAnew, part});
  return true;
}

bool FolderEdits::LeaveOut(const std::string& part, const std::string& why) {
  std::error_code error;
  // fs::remove returns false without an error when the file is already gone, and that counts as
  // success.
  if (!fs::remove(folder_ / part, error) && error) {
    result_.failures.push_back({part, error.value()});
    return false;
  }
  parts_.Remove(part);
  Note({EditKind::LeftOut, part, {}, {}, {}, why});
  return true;
}

bool FolderEdits::WriteChanged(xmlDoc* doc, const std::string& part, const std::string& detail) {
  if (!Write(doc, part))
    return false;
  if (!detail.empty())
    Note({EditKind::Edited, part, {}, {}, {}, detail});
  return true;
}

RelationshipsPart::RelationshipsPart(FolderEdits& edits, std::string owner,
                                     std::string anew_because)
    : edits_(edits),
      owner_(std::move(owner)),
      name_(RelsPartOf(owner_)),
      anew_because_(std::move(anew_because)) {
  // With `anew_because` set, the folder's file is never read. existed_ then stays false and a
  // fresh document is made.
  if (anew_because_.empty()) {
    doc_ = edits_.Read(name_);
    xmlNode* root = doc_ ? xmlDocGetRootElement(doc_.get()) : nullptr;
    // A part that parses but has another root counts as missing and is replaced by an empty one.
    existed_ = root != nullptr && IsElement(root, "Relationships");
  }
  if (!existed_)
    doc_ = NewXmlDocument("Relationships", kRelsNs);
}

std::vector<Relationship> RelationshipsPart::All() const {
  return RelationshipsOf(doc_.get(), FolderOf(owner_));
}

std::string RelationshipsPart::Add(const std::string& type, const std::string& target) {
  std::set<std::string> used;
  for (const Relationship& rel : All())
    used.insert(rel.id);
  const std::string id = NewRelationshipId(used);
  AddRelationship(xmlDocGetRootElement(doc_.get()), id, type,
                  RelativeTarget(FolderOf(owner_), target));
  changed_ = true;
  // Additions to a new part are not noted one by one; Save notes the whole part once.
  if (existed_)
    edits_.Note({EditKind::RelationshipAdded, name_, id, target});
  return id;
}

std::string RelationshipsPart::Point(const std::string& type, const std::string& target) {
  for (const Relationship& rel : All()) {
    if (rel.type != type)
      continue;
    // Targets compare ignoring case, so a target that differs only in case is left as it is and
    // nothing is noted.
    if (AsciiLower(rel.target) != AsciiLower(target)) {
      xmlSetProp(rel.node, X("Target"), X(RelativeTarget(FolderOf(owner_), target).c_str()));
      changed_ = true;
      if (existed_)
        edits_.Note({EditKind::RelationshipRepointed, name_, rel.id, target, rel.target});
    }
    return rel.id;
  }
  return Add(type, target);
}

bool RelationshipsPart::Save() {
  // An existing part is written only when changed, with no detail, because each change was already
  // noted.
  if (existed_)
    return !changed_ || edits_.WriteChanged(doc_.get(), name_, std::string());
  if (!edits_.WriteNew(doc_.get(), name_, EditKind::WrittenAnew, anew_because_))
    return false;
  existed_ = true;  // from now on a change is an edit of a part that is there
  changed_ = false;
  return true;
}

}  // namespace zizo::completion
