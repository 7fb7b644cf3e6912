// Standard content types of the parts of a presentation package, by part name and extension.
#pragma once

#include <optional>
#include <string>

namespace zizo {

// The content type a part gets from an `Override` of its own: the presentation (macro-enabled
// when the package holds a VBA project), slides, layouts, masters, notes, handouts, themes,
// charts, diagrams, document properties and so on. Nothing for a part an extension default
// covers. `partName` is absolute ("/ppt/slides/slide1.xml"); case does not matter.
std::optional<std::string> OverrideContentType(const std::string& partName, bool macroEnabled);

// The content type a `Default` gives to `extension` (without the dot; case does not matter);
// application/octet-stream for an extension nobody registered.
std::string DefaultContentType(const std::string& extension);

// Lower-case ASCII copy.
std::string AsciiLower(std::string text);

// The presentation part's content type that a file name's extension calls for (.pptm a
// macro-enabled presentation, .potx a template, .ppsx a show...); nothing for a name that does
// not say, where the parts present decide.
std::optional<std::string> PresentationTypeOfName(const std::string& fileName);

}  // namespace zizo
