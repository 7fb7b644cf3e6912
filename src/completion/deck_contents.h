// What a completed work folder holds as a user sees a deck: its slides in the order the
// presentation lists them, and for each slide the parts it shows or carries (pictures, charts,
// sounds and movies, embedded files, its notes), read from the slide's relationships. The plain
// outcome of a repair speaks of slides by their number here.
#pragma once

#include <string>
#include <vector>

namespace zizo {

// What a part is to a user, by the relationship that names it or, for a part no relationship
// names any more, by its folder and extension.
enum class ShownKind { Picture, Chart, Diagram, SoundOrMovie, Embedded, Notes, Other };

ShownKind ShownKindOfPart(const std::string& part);
ShownKind KindOfRelationship(const std::string& type, const std::string& target);

struct ShownPart {
  ShownKind kind = ShownKind::Other;
  std::string part;  // '/'-separated, relative to the package root
};

struct SlideContents {
  std::string part;              // "ppt/slides/slide3.xml"
  std::vector<ShownPart> shows;  // in the order of the slide's relationships
};

struct DeckContents {
  std::vector<SlideContents> slides;  // in presentation order; slide 1 first
};

// Reads the presentation part that the package relationships name (or ppt/presentation.xml)
// and its slide list. A slide listed twice counts once; a list entry whose part is not in the
// folder is no slide. Nothing when the folder holds no readable presentation.
DeckContents ReadDeckContents(const std::string& workFolder);

}  // namespace zizo
