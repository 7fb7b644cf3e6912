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

// The package as a damaged file: central directory and end record cut off, and the compressed
// data of `corrupt_part` overwritten in its middle.
std::string DamageSamplePackage(const ZipBuilder& package, const std::string& corrupt_part);

}  // namespace zizo::testing
