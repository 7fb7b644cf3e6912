// Making a salvaged work folder open as a presentation: content types for the parts that are
// actually there, the package relationships and document properties written anew when lost,
// and relationships to lost parts removed with the slide-list entries that used them.
#pragma once

#include <string>
#include <vector>

namespace zizo {

struct DroppedRelationship {
  std::string relsPart;  // "ppt/_rels/presentation.xml.rels"
  std::string id;        // "rId7"
  std::string target;    // the lost part it pointed at, "ppt/slides/slide3.xml"
};

struct PackageCompletion {
  std::vector<std::string> synthesised;  // parts written anew, "docProps/app.xml"
  // Slides lost with nothing left of them, written anew as empty slides on their layout so
  // that the deck keeps its pages: "ppt/slides/slide3.xml".
  std::vector<std::string> emptySlides;
  // Surviving slides that the slide list had lost, put back into it.
  std::vector<std::string> adoptedSlides;
  std::vector<std::string> typesAdded;  // entries added to a kept "[Content_Types].xml"
  std::vector<DroppedRelationship> dropped;
};

// Completes the package in `workFolder` in place. Only XML the folder holds is read, through a
// real parser; nothing outside the folder is touched.
PackageCompletion CompletePackage(const std::string& workFolder);

}  // namespace zizo
