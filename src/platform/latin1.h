// Entry-name bytes as text: each byte becomes the code point of the same value (U+0000 to
// U+00FF), written as UTF-8. No code page and no UTF-8 decoding is applied to the bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zizo {

// Widens `bytes` up to the first zero byte, keeping at most `max_code_points` of them.
std::string WidenLatin1(std::string_view bytes, size_t max_code_points = std::string::npos);

// The reverse: UTF-8 text back to one byte per code point. Nothing when the text is not valid
// UTF-8 or holds a code point above U+00FF.
std::optional<std::string> NarrowLatin1(std::string_view utf8);

}  // namespace zizo
