// What the engine tests read back from XML parts of a work folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zizo::testing {

// The value of `attribute` (in namespace `ns`, or none) of every `element` of the XML file, in
// document order; {"<not well-formed>"} when the file is not well-formed XML.
std::vector<std::string> ChildAttributes(const std::filesystem::path& file, const char* element,
                                         const char* attribute, const char* ns = nullptr);

}  // namespace zizo::testing
