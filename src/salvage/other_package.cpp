// What another package takes of the parts read after it began.
#include "salvage/other_package.h"

#include "salvage/part_kind.h"
#include "xml/part_names.h"
#include "xml/xml_document.h"

namespace zizo {

void OtherPackageParts::NoteRelationships(const std::string& entryName, const std::string& text,
                                          bool theirs) {
  (theirs ? their_relationships_ : kept_relationships_)[RelationshipKey(entryName)] = text;
}

void OtherPackageParts::AddTargets(const std::string& key, const std::string& text,
                                   std::set<std::string>& names) {
  const XmlDoc doc = ReadXmlText(text);
  xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (root == nullptr || !IsElement(root, "Relationships")) {
    return;
  }
  const std::string source = PartOfRels(key);
  for (xmlNode* rel = root->children; rel != nullptr; rel = rel->next) {
    if (IsElement(rel, "Relationship") && AttributeText(rel, "TargetMode") != "External") {
      names.insert(RelationshipKey(ResolveTarget(source, AttributeText(rel, "Target"))));
    }
  }
}

OtherPackageParts::LeftOut OtherPackageParts::LeaveOutTheirs(
    SalvageFindings& findings, const std::set<uint64_t>& placed,
    const std::set<std::string>& shadowed, const std::function<bool(uint64_t)>& inside_theirs,
    PartStore& store, std::unordered_map<std::string, EntryCheck>& kept) {
  std::set<std::string> theirs, deck_names;
  for (const auto& [key, text] : their_relationships_) {
    AddTargets(key, text, theirs);
  }
  for (const auto& [key, text] : deck_relationships_) {
    AddTargets(key, text, deck_names);
  }
  const auto is_theirs = [&](const PartFinding& part) {
    if (kept_after_.count(part.header) == 0 || placed.count(part.header) != 0) {
      return false;
    }
    const std::string key = RelationshipKey(part.name);
    const std::string owner = PartOfRels(key);
    const std::string& named = owner.empty() ? key : owner;
    // What the other package's relationships name is theirs where another entry of its name
    // takes its place (an embedded workbook's thumbnail found before the deck's own), or where
    // it lies inside that package as its end record bounds it. Otherwise only the deck's
    // directory tells the deck's own apart, and a part the deck's own relationships name too
    // stays: a cluster of another file brings that file's lists, not its parts. A part lost to
    // damage that nothing of the deck names is as like as not theirs too (the last of another
    // file's cluster, cut by its end).
    if (theirs.count(named) != 0)
      return deck_names.count(named) == 0 || shadowed.count(key) != 0 || inside_theirs(part.header);
    return !IsKept(part.check) && deck_names.count(named) == 0;
  };
  LeftOut left_out;
  // What a part left out names is the other package's too: repeat until nothing more goes.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = findings.parts.size(); i-- > 0;) {
      const PartFinding& part = findings.parts[i];
      if (!is_theirs(part)) {
        continue;
      }
      if (IsKept(part.check)) {
        if (const int error = store.Remove(part.name); error != 0) {
          findings.failures.push_back({part.name, error});
          kept_after_.erase(part.header);
          continue;
        }
      }
      const std::string key = RelationshipKey(part.name);
      if (const auto text = kept_relationships_.find(key); text != kept_relationships_.end()) {
        AddTargets(key, text->second, theirs);
      }
      kept.erase(part.name);
      kept_after_.erase(part.header);
      left_out.names.push_back(part.name);
      for (LeftOutCopy& copy : findings.copies) {
        if (copy.partsBefore > i) {
          --copy.partsBefore;
        }
      }
      findings.parts.erase(findings.parts.begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
    }
  }
  for (const PartFinding& part : findings.parts) {
    left_out.staying += kept_after_.count(part.header) != 0 ? 1 : 0;
  }
  return left_out;
}

}  // namespace zizo
