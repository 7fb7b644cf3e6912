// The fixed tables of the markup renderer and the parsing of colours, lengths and styles.
#include "richmsg/html/html_tables.h"

#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QStringList>

#include "richmsg/gdi/device_context.h"

namespace zizo {

namespace {

// The colour keywords in the renderer's order, with their RGB values.
const char* const kColourTable =
    "aqua 00ffff black 000000 blue 0000ff brown a52a2a cyan 00ffff gold ffd700 gray 808080 "
    "green 008000 magenta ff00ff maroon 800000 navy 000080 olive 808000 orange ffa500 "
    "pink ffc0cb purple 800080 red ff0000 silver c0c0c0 snow fffafa violet ee82ee "
    "white ffffff yellow ffff00 aliceblue f0f8ff antiquewhite faebd7 aquamarine 7fffd4 "
    "azure f0ffff beige f5f5dc bisque ffe4c4 blanchedalmond ffebcd blueviolet 8a2be2 "
    "burlywood deb887 cadetblue 5f9ea0 chartreuse 7fff00 chocolate d2691e coral ff7f50 "
    "cornflowerblue 6495ed cornsilk fff8dc crimson dc143c darkblue 00008b darkcyan 008b8b "
    "darkgoldenrod b8860b darkgray a9a9a9 darkgreen 006400 darkkhaki bdb76b "
    "darkmagenta 8b008b darkolivegreen 556b2f darkorange ff8c00 darkorchid 9932cc "
    "darkred 8b0000 darksalmon e9967a darkseagreen 8fbc8b darkslateblue 483d8b "
    "darkslategray 2f4f4f darkturquoise 00ced1 darkviolet 9400d3 deeppink ff1493 "
    "deepskyblue 00bfff dimgray 696969 dodgerblue 1e90ff firebrick b22222 "
    "floralwhite fffaf0 forestgreen 228b22 fuchsia ff00ff gainsboro dcdcdc "
    "ghostwhite f8f8ff goldenrod daa520 greenyellow adff2f honeydew f0fff0 hotpink ff69b4 "
    "indianred cd5c5c indigo 4b0082 ivory fffff0 khaki f0e68c lavender e6e6fa "
    "lavenderblush fff0f5 lawngreen 7cfc00 lemonchiffon fffacd lightblue add8e6 "
    "lightcoral f08080 lightcyan e0ffff lightgoldenrodyellow fafad2 lightgreen 90ee90 "
    "lightgrey d3d3d3 lightpink ffb6c1 lightsalmon ffa07a lightseagreen 20b2aa "
    "lightskyblue 87cefa lightslategray 778899 lightsteelblue b0c4de lightyellow ffffe0 "
    "lime 00ff00 limegreen 32cd32 linen faf0e6 mediumaquamarine 66cdaa mediumblue 0000cd "
    "mediumorchid ba55d3 mediumpurple 9370db mediumseagreen 3cb371 mediumslateblue 7b68ee "
    "mediumspringgreen 00fa9a mediumturquoise 48d1cc mediumvioletred c71585 "
    "midnightblue 191970 mintcream f5fffa mistyrose ffe4e1 moccasin ffe4b5 "
    "navajowhite ffdead oldlace fdf5e6 olivedrab 6b8e23 orangered ff4500 orchid da70d6 "
    "palegoldenrod eee8aa palegreen 98fb98 paleturquoise afeeee palevioletred db7093 "
    "papayawhip ffefd5 peachpuff ffdab9 peru cd853f plum dda0dd powderblue b0e0e6 "
    "rosybrown bc8f8f royalblue 4169e1 saddlebrown 8b4513 salmon fa8072 "
    "sandybrown f4a460 seagreen 2e8b57 seashell fff5ee sienna a0522d skyblue 87ceeb "
    "slateblue 6a5acd slategray 708090 springgreen 00ff7f steelblue 4682b4 tan d2b48c "
    "teal 008080 thistle d8bfd8 tomato ff6347 turquoise 40e0d0 wheat f5deb3 "
    "whitesmoke f5f5f5 yellowgreen 9acd32";

// Built once, on first use, from the word pairs of kColourTable.
const QHash<QString, ColorRef>& NamedColours() {
  static const QHash<QString, ColorRef> table = [] {
    QHash<QString, ColorRef> colours;
    const QStringList words = QString::fromLatin1(kColourTable).split(QLatin1Char(' '));
    // Reads name and hex value in pairs. A name left without a value at the end is dropped.
    for (int i = 0; i + 1 < words.size(); i += 2) {
      const uint rgb = words[i + 1].toUInt(nullptr, 16);
      colours.insert(words[i], Rgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    }
    return colours;
  }();
  return table;
}

// The system colour names, from the application palette.
bool SystemColour(const QString& name, ColorRef& colour) {
  // The palette is read on every call. System names therefore follow the application palette as it
  // is at that moment, always in the Active colour group.
  const QPalette palette = QGuiApplication::palette();
  static const QHash<QString, QPalette::ColorRole> roles = {
      {QStringLiteral("activeborder"), QPalette::Window},
      {QStringLiteral("activecaption"), QPalette::Highlight},
      {QStringLiteral("appworkspace"), QPalette::Dark},
      {QStringLiteral("background"), QPalette::Window},
      {QStringLiteral("buttonface"), QPalette::Button},
      {QStringLiteral("threedface"), QPalette::Button},
      {QStringLiteral("buttonhighlight"), QPalette::Light},
      {QStringLiteral("threedhighlight"), QPalette::Light},
      {QStringLiteral("buttonshadow"), QPalette::Mid},
      {QStringLiteral("threedshadow"), QPalette::Mid},
      {QStringLiteral("buttontext"), QPalette::ButtonText},
      {QStringLiteral("captiontext"), QPalette::HighlightedText},
      {QStringLiteral("graytext"), QPalette::PlaceholderText},
      {QStringLiteral("highlight"), QPalette::Highlight},
      {QStringLiteral("highlighttext"), QPalette::HighlightedText},
      {QStringLiteral("inactiveborder"), QPalette::Window},
      {QStringLiteral("inactivecaption"), QPalette::Mid},
      {QStringLiteral("inactivecaptiontext"), QPalette::Text},
      {QStringLiteral("infobackground"), QPalette::ToolTipBase},
      {QStringLiteral("infotext"), QPalette::ToolTipText},
      {QStringLiteral("menu"), QPalette::Window},
      {QStringLiteral("menutext"), QPalette::WindowText},
      {QStringLiteral("scrollbar"), QPalette::Button},
      {QStringLiteral("threeddarkshadow"), QPalette::Shadow},
      {QStringLiteral("threedlightshadow"), QPalette::Midlight},
      {QStringLiteral("window"), QPalette::Base},
      {QStringLiteral("windowframe"), QPalette::Shadow},
      {QStringLiteral("windowtext"), QPalette::WindowText},
  };
  // The lookup is case-sensitive, so a name must already be lowercase to match.
  auto found = roles.find(name);
  if (found == roles.end())
    return false;
  colour = FromQColor(palette.color(QPalette::Active, found.value()));
  return true;
}

// wcstoul with base 0: "0x" hexadecimal, a leading zero octal, else decimal; reads the longest
// valid prefix.
uint32_t ReadNumber(const QString& text) {
  // Traced: "0x1F" gives 31 and "017" gives 15. "08" starts as octal, so reading stops at the 8
  // and the value is 0.
  int base = 10, at = 0;
  if (text.startsWith(QStringLiteral("0x")) || text.startsWith(QStringLiteral("0X"))) {
    base = 16;
    at = 2;
  } else if (text.startsWith(QLatin1Char('0'))) {
    base = 8;
  }
  uint64_t value = 0;
  for (; at < text.size(); ++at) {
    // Each character is read as a base-36 digit to get its value, then checked against the base.
    // Letters are accepted only for hexadecimal.
    const int digit = QString(text[at]).toInt(nullptr, 36);
    const bool ok =
        text[at].isLetterOrNumber() && digit < base && (text[at].isDigit() || base == 16);
    if (!ok)
      break;
    // Clamps the value to the 32-bit maximum at every step, so long digit strings cannot overflow.
    value = std::min<uint64_t>(value * base + digit, 0xFFFFFFFFull);
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

// Replacements run in the listed order over the whole text, one entity at a time. "&lt;" becomes
// "<<", which ScanTags steps over rather than reading as the start of a tag.
QString ReplaceEntities(const QString& text) {
  static const std::pair<const char*, const char16_t*> kEntities[] = {
      {"&amp;", u"&"},        {"&bull;", u"\u2022"},   {"&copy;", u"\u00A9"}, {"&euro;", u"\u20AC"},
      {"&gt;", u">"},         {"&iquest;", u"\u00BF"}, {"&lt;", u"<<"},       {"&nbsp;", u" "},
      {"&para;", u"\u00B6"},  {"&pound;", u"\u00A3"},  {"&quot;", u"\""},     {"&reg;", u"\u00AE"},
      {"&trade;", u"\u2122"},
  };
  QString result = text;
  for (const auto& [name, value] : kEntities) {
    result.replace(QLatin1String(name), QString::fromUtf16(value));
  }
  return result;
}

bool ColourByName(const QString& name, ColorRef& colour) {
  auto found = NamedColours().find(name);
  if (found != NamedColours().end()) {
    colour = found.value();
    return true;
  }
  // Named colours are checked before system colour names.
  return SystemColour(name, colour);
}

bool ParseColour(const QString& value, ColorRef& colour) {
  if (value.startsWith(QLatin1Char('#'))) {
    bool ok = false;
    const uint rgb = value.mid(1).toUInt(&ok, 16);
    // Only the six-digit form "#rrggbb" is accepted. "#fff" and "#ggg000" return false and leave
    // the colour unchanged.
    if (value.size() != 7 || !ok)
      return false;
    // "#ff8800" splits into red 0xff, green 0x88 and blue 0x00.
    colour = Rgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    return true;
  }
  if (!value.isEmpty() && value[0].isDigit()) {
    // A value starting with a digit is taken as a packed number, keeping only its low 24 bits.
    // This branch always succeeds, even when the number reads as 0.
    colour = ReadNumber(value) & 0x00FFFFFF;
    return true;
  }
  // Any other value, empty included, is looked up by name.
  return ColourByName(value, colour);
}

// Each rule goes on its own line, separated by CRLF, in the format ParseStyleSheet reads.
QString DefaultStyleSheet() {
  static const char* const kRules[] = {
      "body {font-size: 10pt; color:black; font-family:Verdana}",
      "p {font-size: 10pt; color:black; font-family:Verdana; font-weight:bold}",
      "h1 {font-size: 14pt; color:black; font-family:Verdana; font-weight:bold}",
      "h2 {font-size: 13pt; color:#ff9900; font-family:Verdana; font-weight:bold}",
      "h3 {font-size: 12pt; color:#ff9900; font-family:Arial; font-weight:bold}",
      "h4 {font-size: 10pt; color:black; font-family:Verdana; font-weight:bold}",
      "h5 {font-size: 9pt; color:#ff9900; font-family:Verdana; font-weight:bold}",
      "h6 {font-size: 65%; color:#626262; font-family:Verdana; font-weight:normal}",
      "pre {font-size: 9pt; font-family:\"Courier\"; background-color:#fbedbb}",
      "code {color:#990000; font-family:Arial}",
      "a:link {text-decoration:none; color:blue}",
      "a:hover {text-decoration:underline; color:blue}",
      "sub {font-size:65%; vertical-align:bottom}",
      "sup {font-size:65%; vertical-align:top}",
      "big {font-size:125%}",
      "small {font-size:75%}",
      ".cpp-comment {color:green; font-style:italic}",
  };
  QString sheet;
  for (const char* rule : kRules)
    sheet += QLatin1String(rule) + QStringLiteral("\r\n");
  return sheet;
}

// Lowercases the whole sheet first, so selectors and declarations are matched in lowercase. When a
// selector repeats, its later block replaces the earlier one.
QMap<QString, QString> ParseStyleSheet(const QString& sheet) {
  QMap<QString, QString> rules;
  const QString text = sheet.toLower();
  int at = 0;
  while (true) {
    const int open = text.indexOf(QLatin1Char('{'), at);
    if (open < 0)
      break;
    const int close = text.indexOf(QLatin1Char('}'), open);
    if (close < 0)
      break;
    // The selector is the text between the previous "}" and this "{". A block with an empty
    // selector is dropped. A "{" that is never closed ends parsing.
    const QString selector = text.mid(at, open - at).trimmed();
    if (!selector.isEmpty())
      rules.insert(selector, text.mid(open + 1, close - open - 1));
    at = close + 1;
  }
  return rules;
}

namespace {

// Lengths beyond any screen are taken at this size, so no arithmetic overflows.
constexpr int64_t kMaxLength = 100000;
// A font taller than this is of no use in a box on any screen, and its glyphs would take
// megabytes each to draw.
constexpr int64_t kLargestFontSize = 400;

int Bounded(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, 0, kMaxLength));
}

// A length in pixels as written, in 64 bits so that no number and unit overflows.
int64_t UnboundedLength(const QString& raw, int current, const LengthContext& context,
                        bool font_size) {
  // Drops a single leading sign, so "-5px" reads as 5.
  QString value = raw.trimmed();
  if (value.startsWith(QLatin1Char('+')) || value.startsWith(QLatin1Char('-')))
    value.remove(0, 1);
  if (value.endsWith(QLatin1Char('%'))) {
    // A share of the current value, rounded to the nearest pixel as MulDiv rounds.
    const int64_t percent = value.chopped(1).toInt();
    const int64_t scaled = int64_t{current} * percent;
    return scaled >= 0 ? (scaled + 50) / 100 : (scaled - 50) / 100;
  }
  // The unit is the last two characters. A bare number falls through all the unit checks to the
  // plain-integer case below.
  const QString unit = value.right(2);
  const int64_t dpi = DeviceContext::kLogPixelsY;
  auto number = [&] { return int64_t{value.chopped(2).toInt()}; };
  if (unit == QStringLiteral("px"))
    return number();
  if (unit == QStringLiteral("ex"))
    return number() * context.x_width;
  if (unit == QStringLiteral("em"))
    return number() * context.font_height;
  if (unit == QStringLiteral("in"))
    return number() * dpi;
  if (unit == QStringLiteral("cm"))
    return static_cast<int64_t>(static_cast<double>(number() * dpi) / 2.54);
  if (unit == QStringLiteral("mm"))
    return static_cast<int64_t>(static_cast<double>(number() * dpi) / 25.4);
  if (unit == QStringLiteral("pt"))
    return number() * dpi / 72;
  if (unit == QStringLiteral("pc"))
    return number() * dpi / 6;
  const int n = value.toInt();
  // For font sizes, a bare 1 to 7 picks from a fixed table of pixel sizes, so "3" gives 12. Any
  // other bare number is taken as pixels.
  if (font_size && n >= 1 && n <= 7) {
    static const int kSizes[] = {8, 10, 12, 14, 18, 24, 36};
    return kSizes[n - 1];
  }
  return n;
}

}  // namespace

int ParseLength(const QString& raw, int current, const LengthContext& context, bool font_size) {
  const int64_t length = UnboundedLength(raw, current, context, font_size);
  // Font sizes are clamped to 0 to 400, and other lengths to 0 to 100000.
  return font_size ? static_cast<int>(std::clamp<int64_t>(length, 0, kLargestFontSize))
                   : Bounded(length);
}

void ApplyDeclarations(const QString& declarations, HtmlStyle& style,
                       const LengthContext& context) {
  // Lowercases all declarations, so font-family values end up lowercase as well. A piece with no
  // colon is skipped.
  for (const QString& declaration : declarations.toLower().split(QLatin1Char(';'))) {
    const int colon = declaration.indexOf(QLatin1Char(':'));
    if (colon < 0)
      continue;
    const QString name = declaration.left(colon).trimmed();
    QString value = declaration.mid(colon + 1).trimmed();
    if (name == QStringLiteral("font-size")) {
      style.size = ParseLength(value, style.size, context, true);
    } else if (name == QStringLiteral("font-family")) {
      value.remove(QLatin1Char('"'));
      if (!value.isEmpty())
        style.face = value;
    } else if (name == QStringLiteral("font-style")) {
      style.italic = value == QStringLiteral("italic") || value == QStringLiteral("oblique");
    } else if (name == QStringLiteral("font-weight")) {
      // A weight that is not a keyword and not a number gives 0.
      style.weight = value.isEmpty() || value == QStringLiteral("normal") ? 400
                     : value == QStringLiteral("bold")                    ? 700
                     : value == QStringLiteral("bolder")                  ? 900
                     : value == QStringLiteral("lighter")                 ? 100
                                                                          : value.toInt();
    } else if (name == QStringLiteral("text-align")) {
      // Any other value, "justify" included, gives left alignment (0).
      style.text_align = value == QStringLiteral("center")  ? 1
                         : value == QStringLiteral("right") ? 2
                                                            : 0;
    } else if (name == QStringLiteral("text-transform")) {
      style.text_transform = value == QStringLiteral("uppercase")    ? 1
                             : value == QStringLiteral("lowercase")  ? 2
                             : value == QStringLiteral("capitalize") ? 3
                                                                     : 0;
    } else if (name == QStringLiteral("color")) {
      ParseColour(value, style.color);
    } else if (name == QStringLiteral("background-color")) {
      // "transparent" only switches the mode and leaves the stored colour as it was. A colour that
      // fails to parse changes nothing.
      if (value == QStringLiteral("transparent")) {
        style.background_mode = 1;
      } else if (ParseColour(value, style.background)) {
        style.background_mode = 2;
      }
    } else if (name == QStringLiteral("text-decoration")) {
      // Values are applied in the order written, so "underline, none" ends with no decoration.
      for (const QString& part : value.split(QLatin1Char(','))) {
        const QString d = part.trimmed();
        if (d == QStringLiteral("none"))
          style.underline = style.strikeout = style.overline = false;
        if (d == QStringLiteral("underline"))
          style.underline = true;
        if (d == QStringLiteral("line-through"))
          style.strikeout = true;
        if (d == QStringLiteral("overline"))
          style.overline = true;
      }
    } else if (name == QStringLiteral("vertical-align")) {
      // Any unrecognised value gives baseline (3).
      style.vertical_align = value == QStringLiteral("middle") || value == QStringLiteral("vcenter")
                                 ? 1
                             : value == QStringLiteral("top")    ? 0
                             : value == QStringLiteral("bottom") ? 2
                                                                 : 3;
    } else if (name == QStringLiteral("border-color")) {
      if (ParseColour(value, style.border_light))
        style.border_dark = style.border_light;
    } else if (name == QStringLiteral("border-width") || name == QStringLiteral("size")) {
      // Keywords scale the current width. Starting from 4, "thin" gives 3 and "thick" gives 5.
      style.border_width = value == QStringLiteral("thin")    ? style.border_width * 75 / 100
                           : value == QStringLiteral("thick") ? style.border_width * 125 / 100
                           : value == QStringLiteral("medium")
                               ? style.border_width
                               : ParseLength(value, style.border_width, context, false);
      // Keeps width and style consistent: a zero width removes the border, and a width on a
      // borderless style makes it solid.
      if (style.border_width == 0)
        style.border_style = 0;
      else if (style.border_style == 0)
        style.border_style = 1;
    } else if (name == QStringLiteral("border-style")) {
      style.border_style = value == QStringLiteral("solid")    ? 1
                           : value == QStringLiteral("dotted") ? 3
                           : value == QStringLiteral("dashed") ? 2
                           : value == QStringLiteral("double") ? 6
                                                               : 0;
      // A named style on a zero width gets a width of 1. An unknown style gives 0, which leaves
      // the width unchanged.
      if (style.border_style != 0 && style.border_width == 0)
        style.border_width = 1;
    } else if (name == QStringLiteral("margin")) {
      // A percentage margin or padding is taken against the current value of that field.
      style.margin = ParseLength(value, style.margin, context, false);
    } else if (name == QStringLiteral("padding")) {
      style.padding = ParseLength(value, style.padding, context, false);
    }
  }
}

}  // namespace zizo
