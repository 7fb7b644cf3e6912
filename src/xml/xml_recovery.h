// Making a damaged XML part whole again: the text before the damage, with every element left
// open by the damage closed, so that a slide keeps the shapes before the break. It builds no
// tree: memory stays a small multiple of the part's own bytes, whatever they hold.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zizo {

// Whether the part `name` (either separator) holds XML by its extension: .xml, .rels, .vml.
bool IsXmlPartName(std::string_view name);

// Whether `text` is a well-formed document, with namespaces. Only predefined entities and
// character references count as known: package XML declares none of its own.
bool IsWellFormedXml(std::string_view text);

// The length of the longest start of `text` that holds no error yet (it may end inside an
// element); text.size() when the whole text is a well-formed start.
size_t UndamagedXmlLength(std::string_view text);

// Elements deeper than this are no part of a presentation's XML: output of a broken deflate
// stream that kept copying earlier text.
inline constexpr size_t kDeepestXmlNesting = 64;

// A well-formed document made of the undamaged start of `text`, cut after its last whole tag,
// with the elements open there closed. Where a damaged deflate stream went on copying earlier
// text before it broke, what it copied is cut off too: from an element nested deeper than
// kDeepestXmlNesting, or from the shape whose id (cNvPr) repeats an earlier one. A document
// type declaration is left out. Nothing when not even the root element survived.
std::optional<std::string> RecoverXml(std::string_view text);

}  // namespace zizo
