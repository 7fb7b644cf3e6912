// The text style of the markup renderer: the record every tag changes and the stack saves.
#pragma once

#include <QString>

#include "richmsg/gdi/colorref.h"

namespace zizo {

struct HtmlStyle {
  QString group;
  int size = 16;  // font cell height in pixels
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  bool overline = false;
  QString face = QStringLiteral("Verdana");
  ColorRef color = Rgb(0, 0, 0);
  ColorRef background = Rgb(255, 255, 255);
  ColorRef border_light = Rgb(0, 0, 0);
  ColorRef border_dark = Rgb(0, 0, 0);
  ColorRef background_mid = Rgb(255, 255, 255);
  ColorRef background_end = Rgb(255, 255, 255);
  int background_mode = 1;  // 1 transparent, 2 opaque
  int background_effect = -1;
  QString background_image;
  int text_align = 0;      // 0 left, 1 centre, 2 right, 3 justify
  int vertical_align = 3;  // 0 top, 1 middle, 2 bottom, 3 baseline
  int border_style = 0;
  int border_width = 0;
  int text_transform = 0;  // 0 none, 1 upper, 2 lower, 3 capitalise
  int margin = 2;
  int padding = 0;
  int link_kind = 0;  // 0 none, 1 address, 2 message
  QString link_target;
};

}  // namespace zizo
