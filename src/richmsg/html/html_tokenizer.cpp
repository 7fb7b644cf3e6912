// Cuts markup into text runs and tags.
#include "richmsg/html/html_tokenizer.h"

namespace zizo {

namespace {

// `value` with each numeric character reference ("&#39;", "&#x3E;") made the character it
// names: an attribute can then hold any quote, '>' or '&', which the named entities, replaced
// before the markup is cut into tags, cannot carry.
QString DecodeCharacterReferences(const QString& value) {
  // The character reference is decoded after the tag is cut out, so a '>' written as "&#x3E;"
  // never ends the tag early.
  QString decoded;
  int at = 0;
  while (at < value.size()) {
    // `end` is the first ';' from `at`, found again at each position; "&#;" and "&#x;" fail `end >
    // at + 2` and stay as text.
    const int end = value.indexOf(QLatin1Char(';'), at);
    if (value.mid(at, 2) == QLatin1String("&#") && end > at + 2) {
      const bool hex = value[at + 2] == QLatin1Char('x') || value[at + 2] == QLatin1Char('X');
      bool ok = false;
      // The digits sit between the prefix and ';'. For "&#x3E;" at 0, `end` is 5, the digits start
      // at 3 and run 2 characters, so "3E" in base 16 is 62, '>'. For "&#39;" the digits "39" in
      // base 10 give 39.
      const uint code =
          value.mid(at + (hex ? 3 : 2), end - at - (hex ? 3 : 2)).toUInt(&ok, hex ? 16 : 10);
      // Zero, values above the last Unicode code point, and non-digit text all fall through, so
      // the '&' is copied as is and scanning goes on with the next character.
      if (ok && code > 0 && code <= 0x10FFFF) {
        const char32_t character = code;
        decoded += QString::fromUcs4(&character, 1);
        at = end + 1;
        continue;
      }
    }
    decoded += value[at++];
  }
  return decoded;
}

// Name, then name=value pairs separated by spaces; quoted values run to the matching quote.
HtmlToken ParseTag(const QString& inside) {
  HtmlToken tag;
  tag.is_tag = true;
  // Only a space ends the name. A tab or line break stays part of the name, and a tag with no
  // space has no attributes.
  const int space = inside.indexOf(QLatin1Char(' '));
  tag.text = space < 0 ? inside : inside.left(space);
  int at = space < 0 ? inside.size() : space;
  while (at < inside.size()) {
    while (at < inside.size() && inside[at] == QLatin1Char(' '))
      ++at;
    const int name_start = at;
    // The name stops at '=' or a space, and spaces are skipped on both sides of '='. So "a = b"
    // and "a=b" give the same pair.
    while (at < inside.size() && inside[at] != QLatin1Char('=') && inside[at] != QLatin1Char(' '))
      ++at;
    const QString name = inside.mid(name_start, at - name_start);
    while (at < inside.size() && inside[at] == QLatin1Char(' '))
      ++at;
    QString value;
    if (at < inside.size() && inside[at] == QLatin1Char('=')) {
      ++at;
      while (at < inside.size() && inside[at] == QLatin1Char(' '))
        ++at;
      if (at < inside.size() &&
          (inside[at] == QLatin1Char('"') || inside[at] == QLatin1Char('\''))) {
        const QChar quote = inside[at++];
        // An unclosed quote takes the rest of the tag. Then `at` passes the end and the loop
        // stops.
        int end = inside.indexOf(quote, at);
        if (end < 0)
          end = inside.size();
        value = inside.mid(at, end - at);
        at = end + 1;
      } else {
        // An unquoted value runs to the next space, so it cannot hold one.
        int end = inside.indexOf(QLatin1Char(' '), at);
        if (end < 0)
          end = inside.size();
        value = inside.mid(at, end - at);
        at = end;
      }
    }
    // An attribute with no '=' is kept with an empty value. A stray "=x" with an empty name is
    // dropped. Repeated names are all kept, and Attribute returns the first one.
    if (!name.isEmpty())
      tag.attributes.append({name, DecodeCharacterReferences(value)});
  }
  return tag;
}

}  // namespace

QString HtmlToken::Attribute(const QString& name, const QString& fallback) const {
  // The match is case-sensitive and the first match wins.
  for (const auto& [key, value] : attributes) {
    if (key == name)
      return value;
  }
  return fallback;
}

bool HtmlToken::HasAttribute(const QString& name) const {
  for (const auto& attribute : attributes) {
    if (attribute.first == name)
      return true;
  }
  return false;
}

QList<HtmlToken> TokenizeHtml(const QString& markup) {
  QList<HtmlToken> tokens;
  QString text;
  // Adjacent characters build up into one text token. Flushing before each tag keeps text and tags
  // in the order written.
  auto flush = [&] {
    if (!text.isEmpty()) {
      tokens.append(HtmlToken{false, text, {}});
      text.clear();
    }
  };
  int at = 0;
  while (at < markup.size()) {
    const QChar c = markup[at];
    if (c != QLatin1Char('<')) {
      text += c;
      ++at;
      continue;
    }
    // "<<" is checked before looking for '>', so "a<<b>" is plain text and no tag.
    if (at + 1 < markup.size() && markup[at + 1] == QLatin1Char('<')) {
      text += QLatin1Char('<');
      at += 2;
      continue;
    }
    if (at + 1 == markup.size()) {
      text += QLatin1Char('<');
      ++at;
      continue;
    }
    // The tag ends at the first '>', even inside a quoted value.
    const int close = markup.indexOf(QLatin1Char('>'), at + 1);
    if (close < 0) {
      ++at;  // a "<" with no ">" after it is dropped
      continue;
    }
    flush();
    tokens.append(ParseTag(markup.mid(at + 1, close - at - 1)));
    at = close + 1;
  }
  flush();
  return tokens;
}

}  // namespace zizo
