// Shapes read past the damage put back into a slide recovered in part: each whole shape of text
// that decoding gave after a damaged spot (every byte of it known, well-formed, its id new to
// the slide) goes back into the slide's shape tree, after the shapes kept before the damage.
// The text runs whose bytes are all known, of shapes that did not come back whole, go into one
// new text box after them (below them on the slide where it has room), a paragraph each, so that
// the words are not lost with their shape; with them, in the order they stand, the whole words of
// runs an unknown byte cuts, where the run's start or end tag is known.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zizo {

struct SplicedShapes {
  std::string xml;  // the slide with the shapes put back
  int shapes = 0;   // how many were put back
  int runs = 0;     // how many whole text runs went into the new text box
  int pieces = 0;   // how many runs cut by the damage gave words to it
};

// `recovered` (a well-formed slide, as RecoverXml makes it) with the whole shapes of `texts`
// put back; `unknown` marks the bytes of `texts` that are not known. `recovered` as it is when
// none can be put back, or it holds no shape tree.
SplicedShapes SpliceShapes(const std::string& recovered, const std::vector<std::string>& texts,
                           char unknown);

}  // namespace zizo
