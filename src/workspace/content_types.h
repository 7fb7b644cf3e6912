// The built-in "[Content_Types].xml" of a one-slide macro-enabled presentation, supplied where
// the salvaged one is missing or shorter than it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/write_result.h"

namespace zizo {

inline constexpr size_t kContentTypesTemplateSize = 3124;
inline constexpr const char* kContentTypesName = "[Content_Types].xml";

// The template's bytes, exactly as written into work folders.
std::string_view ContentTypesTemplate();

// Keeps a "[Content_Types].xml" in `workFolder` that is at least as long as the template and
// otherwise writes the template there. True when the file was kept or written; else the errno
// of what failed.
WriteResult WriteContentTypes(const std::string& workFolder);

}  // namespace zizo
