// Which of the parts written anew the deck had.
#include "completion/parts_the_deck_had.h"

#include "completion/part_content_types.h"
#include "workspace/content_types.h"
#include "xml/xml_document.h"

namespace zizo::completion {

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
  // rfind starting at position 0 can only find the prefix at 0, so this is a prefix test.
  return text.rfind(prefix, 0) == 0;
}

// True for names ending in ".rels" in any case that have a "_rels/" folder somewhere in them. The
// size > 5 test turns away a bare ".rels".
bool IsRelationshipsName(const std::string& part) {
  const std::string name = AsciiLower(part);
  return name.size() > 5 && name.compare(name.size() - 5, 5, ".rels") == 0 &&
         name.find("_rels/") != std::string::npos;
}

// Adds the lower-cased part name of each Override. A content types part that cannot be read, or
// whose root is not Types, adds nothing.
void AddOverrides(const FolderEdits& folder, std::set<std::string>& named) {
  XmlDoc types = folder.Read(kContentTypesName);
  xmlNode* root = types ? xmlDocGetRootElement(types.get()) : nullptr;
  if (root == nullptr || !IsElement(root, "Types"))
    return;
  for (xmlNode* node = root->children; node != nullptr; node = node->next) {
    if (!IsElement(node, "Override"))
      continue;
    // Names that resolve to an empty string are skipped.
    if (const std::string part = ResolveTarget("", AttributeText(node, "PartName")); !part.empty())
      named.insert(AsciiLower(part));
  }
}

}  // namespace

std::set<std::string> PartsNamedByTheFolder(const FolderEdits& folder) {
  std::set<std::string> named;
  AddOverrides(folder, named);
  // Only relationships parts are read. Each target is resolved against the part the relationships
  // belong to.
  for (const std::string& rels : folder.Parts().names) {
    if (!IsRelationshipsName(rels))
      continue;
    XmlDoc doc = folder.Read(rels);
    for (const Relationship& rel : RelationshipsOf(doc.get(), PartOfRels(rels))) {
      if (!rel.target.empty())
        named.insert(AsciiLower(rel.target));
    }
  }
  return named;
}

bool EveryDeckHas(const std::string& part) {
  const std::string name = AsciiLower(part);
  // These four exact names count, besides the four folders below.
  if (name == AsciiLower(kContentTypesName) || name == kRootRels || name == kPresentation ||
      name == AsciiLower(kPresentationRels))
    return true;
  // Slides count by their relationships only, while every name in the layout, master and theme
  // folders counts. Names are compared without a leading '/', so "ppt/theme/theme1.xml" is true.
  for (const char* folder :
       {"ppt/slides/_rels/", "ppt/slidelayouts/", "ppt/slidemasters/", "ppt/theme/"}) {
    if (StartsWith(name, folder))
      return true;
  }
  return false;
}

std::set<std::string> PartsLostAndWrittenAnew(const std::vector<CompletionEdit>& edits,
                                              const std::set<std::string>& named) {
  // An empty slide's relationships are part of the empty slide, said as such.
  std::set<std::string> empty_slides_rels;
  // The first pass collects the relationships part of every empty slide, so the second pass does
  // not report them as lost.
  for (const CompletionEdit& edit : edits) {
    if (edit.kind == EditKind::EmptySlide)
      empty_slides_rels.insert(AsciiLower(RelsPartOf(edit.part)));
  }
  std::set<std::string> lost;
  for (const CompletionEdit& edit : edits) {
    const std::string name = AsciiLower(edit.part);
    // Only parts written anew or replaced count. The comparison is in lower case, but the result
    // keeps each part's name as the edit gave it.
    if ((edit.kind == EditKind::WrittenAnew || edit.kind == EditKind::Replaced) &&
        empty_slides_rels.count(name) == 0 && (EveryDeckHas(name) || named.count(name) != 0))
      lost.insert(edit.part);
  }
  return lost;
}

}  // namespace zizo::completion
