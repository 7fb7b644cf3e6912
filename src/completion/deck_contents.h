// What a completed work folder holds as a user sees a deck: its slides in the order the
// presentation lists them, and for each slide the parts its relationships name. The plain
// outcome of a repair speaks of slides by their number here.
#pragma once

#include <string>
#include <vector>

namespace zizo {

// A relationship of a slide to a part of the package.
struct SlideLink {
  std::string type;    // the relationship's type
  std::string target;  // '/'-separated, relative to the package root
};

struct SlideContents {
  std::string part;              // "ppt/slides/slide3.xml"
  std::vector<SlideLink> links;  // in the order of the slide's relationships; none external
};

struct DeckContents {
  std::vector<SlideContents> slides;  // in presentation order; slide 1 first
};

// Reads the presentation part that the package relationships name (or ppt/presentation.xml)
// and its slide list. A slide listed twice counts once; a list entry whose part is not in the
// folder is no slide. Nothing when the folder holds no readable presentation.
DeckContents ReadDeckContents(const std::string& workFolder);

}  // namespace zizo
