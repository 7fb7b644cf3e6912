// Colours as the drawing layer's callers give them: COLORREF values, 0x00BBGGRR.
#pragma once

#include <QColor>
#include <cstdint>

namespace zizo {

using ColorRef = uint32_t;

constexpr ColorRef Rgb(int r, int g, int b) {
  return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(ColorRef c) {
  return c & 0xFF;
}
constexpr int GreenOf(ColorRef c) {
  return (c >> 8) & 0xFF;
}
constexpr int BlueOf(ColorRef c) {
  return (c >> 16) & 0xFF;
}

inline QColor ToQColor(ColorRef c) {
  return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}
inline ColorRef FromQColor(const QColor& c) {
  return Rgb(c.red(), c.green(), c.blue());
}

}  // namespace zizo
