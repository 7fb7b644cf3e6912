// Making a damaged XML part whole again: the text before the damage, with every element left
// open by the damage closed, so that a slide keeps the shapes before the break.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zizo {

// Whether the part `name` (either separator) holds XML by its extension: .xml, .rels, .vml.
bool IsXmlPartName(std::string_view name);

// The length of the longest start of `text` that holds no error yet (it may end inside an
// element); text.size() when the whole text is a well-formed start.
size_t UndamagedXmlLength(std::string_view text);

// A well-formed document made of the undamaged start of `text`, cut after its last whole tag,
// with the elements open there closed. Nothing when not even the root element survived.
std::optional<std::string> RecoverXml(std::string_view text);

}  // namespace zizo
