// Entry-name bytes widened to code points of the same value.
#include "platform/latin1.h"

namespace zizo {

// Each byte becomes one code point: below 0x80 it stays a single byte, otherwise two; 0xE9 gives
// C3 A9, that is 0xC0|3 and 0x80|0x29.
std::string WidenLatin1(std::string_view bytes, size_t max_code_points) {
  std::string text;
  text.reserve(bytes.size());
  size_t count = 0;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    // `count` counts code points, not output bytes, so the limit holds however many bytes were
    // widened to two.
    if (byte == 0 || count == max_code_points) {
      break;
    }
    if (byte < 0x80) {
      text.push_back(static_cast<char>(byte));
    } else {
      text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
    ++count;
  }
  return text;
}

std::optional<std::string> NarrowLatin1(std::string_view utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      bytes.push_back(static_cast<char>(lead));
      continue;
    }
    // Only two-byte sequences C2 80 .. C3 BF encode U+0080 .. U+00FF.
    if ((lead != 0xC2 && lead != 0xC3) || i + 1 == utf8.size()) {
      return std::nullopt;
    }
    auto next = static_cast<unsigned char>(utf8[++i]);
    if ((next & 0xC0) != 0x80) {
      return std::nullopt;
    }
    // The low two bits of the lead give the top two bits of the byte: C3 A9 gives (3 << 6) | 0x29
    // = 0xE9, and C2 80 gives 0x80.
    bytes.push_back(static_cast<char>(((lead & 0x03) << 6) | (next & 0x3F)));
  }
  return bytes;
}

}  // namespace zizo
