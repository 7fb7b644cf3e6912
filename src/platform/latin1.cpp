// Entry-name bytes widened to code points of the same value.
#include "platform/latin1.h"

namespace zizo {

std::string WidenLatin1(std::string_view bytes, size_t max_code_points) {
  std::string text;
  text.reserve(bytes.size());
  size_t count = 0;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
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

}  // namespace zizo
