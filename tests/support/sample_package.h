// A small but realistic presentation package built in code: content types, relationships, a
// presentation with two slides, a master, a layout, a theme, document properties with a JPEG
// thumbnail and one PNG picture; XML parts deflated, pictures stored.
#pragma once

#include <string>

#include "support/zip_builder.h"

namespace zizo::testing {

struct SamplePictures {
  std::string thumbnail_jpeg;
  std::string picture_png;
};

ZipBuilder BuildSamplePackage(const SamplePictures& pictures);

// A deck of `slides` slides, each with a title and `shapes` text shapes ("Slide 2 shape 3"),
// on one master with a title layout (slides 1) and a blank one (the others); the slides' parts
// lie after the presentation's, in reverse order, as office suites often write them. XML parts
// deflated, no pictures (the content types cover PNG and JPEG ones added to it).
ZipBuilder BuildDeckPackage(int slides, int shapes);

// The text of shape `shape` of slide `slide` in BuildDeckPackage (shape 0 is the title).
std::string DeckShapeText(int slide, int shape);

// The package as a damaged file: central directory and end record cut off, and the compressed
// data of `corrupt_part` overwritten in its middle.
std::string DamageSamplePackage(const ZipBuilder& package, const std::string& corrupt_part);

}  // namespace zizo::testing
