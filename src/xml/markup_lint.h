// Where markup stops being what a package's XML looks like, in text whose bytes are known only
// in part. Bytes decoded from damaged data read as a jumble of literals and copies of earlier
// text: tags cut in two, attributes without values, text where elements hold none. The parts
// of a package hold no mixed content: text stands only between an element's start and end tags.
#pragma once

#include <cstddef>
#include <string_view>

namespace zizo {

// The offset in `text` where the first fault shows: the '<' of a faulty tag or of an end tag
// that closes an element other than the one open, a control character or a byte that is not
// UTF-8, or the first byte of text that stands outside an element holding text. Bytes equal to
// `unknown` are not known and fault nothing: a tag holding one is passed over. npos when nothing
// faults. The text may begin anywhere, even inside a tag: what comes before its first known '<' is
// passed over.
size_t FirstMarkupFault(std::string_view text, char unknown);

}  // namespace zizo
