// Making a salvaged work folder open as a presentation: content types for the parts that are
// actually there, the package relationships and document properties written anew when lost,
// the presentation part and the design completed, every slide kept in its place, and
// relationships to lost parts removed with the list entries that used them. Every change it
// makes is returned as an edit, and every part it could not write as a failure.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/part_failure.h"

namespace zizo {

enum class EditKind : uint8_t {
  WrittenAnew,            // a part the package lost, written anew
  Replaced,               // a part that was there, written anew: it could not be read, or
                          // `detail` says why
  EmptySlide,             // a lost slide written anew as an empty slide on its layout
  Edited,                 // a kept part changed in place; `detail` says how
  SlideAdopted,           // a surviving slide put back into the slide list
  RelationshipAdded,      // `id` of the relationships part `part`, to `target`
  RelationshipRepointed,  // `id` of `part` now points at `target` in place of `was`
  RelationshipDropped,    // `id` of `part` pointed at the lost part `target`
  ContentTypeAdded,       // "[Content_Types].xml" covers `target` ("/ppt/x.xml" or "*.png")
  LeftOut,                // a part found whole that no reader may take: `detail` says why
};

struct CompletionEdit {
  CompletionEdit() = default;
  CompletionEdit(EditKind kind, std::string part, std::string id = {}, std::string target = {},
                 std::string was = {}, std::string detail = {})
      : kind(kind),
        part(std::move(part)),
        id(std::move(id)),
        target(std::move(target)),
        was(std::move(was)),
        detail(std::move(detail)) {}

  EditKind kind = EditKind::WrittenAnew;
  std::string part;  // '/'-separated, relative to the package root
  std::string id;
  std::string target;
  std::string was;
  std::string detail;
  bool operator==(const CompletionEdit&) const = default;
};

struct PackageCompletion {
  std::vector<CompletionEdit> edits;  // in the order they were made
  // Parts that could not be written or changed, with the errno.
  std::vector<PartFailure> failures;
  // Every part completion wrote, whichever edit says why (a slide adopted changes the
  // presentation and its relationships too): none of them holds the bytes salvage found.
  std::set<std::string> written;
  // The parts written anew that the deck had (its lists named them, or every deck has one):
  // lost, whether or not the salvage found a trace of them.
  std::set<std::string> lostAndWrittenAnew;

  // The parts of the edits of `kind`, in order.
  std::vector<std::string> PartsOf(EditKind kind) const;
  int Count(EditKind kind) const;
};

// Completes the package in `workFolder` in place. Only XML the folder holds is read, through a
// real parser; nothing outside the folder is touched.
// `lost` names the parts salvage found and lost ('/'-separated): a lost slide keeps its place
// as an empty slide even where no surviving part lists it.
// `fileName`, when given, is the file repaired: its extension gives the presentation's content
// type when the content types are written anew. `damaged` says that salvage found a part
// damaged or lost (as `lost` not being empty does): a deck that came through whole keeps its
// own design as it was made.
PackageCompletion CompletePackage(const std::string& workFolder,
                                  const std::set<std::string>& lost = {},
                                  const std::string& fileName = {}, bool damaged = false);

}  // namespace zizo
