// The fixed tables of the markup renderer: entities, colour names, the default style sheet,
// and the parsing of colours, lengths, style sheets and style declarations.
#pragma once

#include <QMap>
#include <QString>
#include <functional>

#include "richmsg/html/html_style.h"

namespace zizo {

// Replaces the entities in their fixed order ("&amp;" first, "&lt;" becomes "<<").
QString ReplaceEntities(const QString& text);

// A colour value: "#rrggbb", a number as with wcstoul base 0 (a COLORREF), or a name. Returns
// false (and leaves `colour`) when the value is none of these.
bool ParseColour(const QString& value, ColorRef& colour);

// The 140 colour names and the system colour names (from the application palette).
bool ColourByName(const QString& name, ColorRef& colour);

// The default style sheet, one rule per line, each line ending in CR LF.
QString DefaultStyleSheet();

// Selector -> declarations; a later rule with the same selector replaces the earlier one.
QMap<QString, QString> ParseStyleSheet(const QString& sheet);

// What a length needs from the current font.
struct LengthContext {
  int x_width = 7;       // width of "x"
  int font_height = 16;  // tmHeight
};

// A length against `current` (percentages, units px ex em in cm mm pt pc; a bare 1-7 is the
// HTML size table when `font_size`).
int ParseLength(const QString& value, int current, const LengthContext& context, bool font_size);

// Applies declarations ("name: value; ...") to `style`. `context` measures ex and em lengths.
void ApplyDeclarations(const QString& declarations, HtmlStyle& style, const LengthContext& context);

}  // namespace zizo
