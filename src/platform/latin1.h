// Entry-name bytes as text: each byte becomes the code point of the same value (U+0000 to
// U+00FF), written as UTF-8. No code page and no UTF-8 decoding is applied to the bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zizo {

// Widens `bytes` up to the first zero byte, keeping at most `max_code_points` of them.
std::string WidenLatin1(std::string_view bytes, size_t max_code_points = std::string::npos);

}  // namespace zizo
