// What a part of a deck is to a user (a picture, a chart, a diagram, a sound or movie, an
// embedded file, notes), by the relationship that names it or, for a part no relationship names
// any more, by its folder and extension.
#pragma once

#include <string>

namespace zizo {

enum class ShownKind { Picture, Chart, Diagram, SoundOrMovie, Embedded, Notes, Other };

// By the part's name ('/'-separated, relative to the package root).
ShownKind ShownKindOfPart(const std::string& part);

// By the type of a relationship to `target`; the target's name decides for a type that does
// not say.
ShownKind KindOfRelationship(const std::string& type, const std::string& target);

}  // namespace zizo
