# Turns the content-types template into a C++ array, byte for byte.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.new"
  "// Generated from res/content_types_template.xml; do not edit.\n"
  "#pragma once\n"
  "namespace zizo {\n"
  "inline constexpr unsigned char kContentTypesTemplateBytes[] = {${bytes}};\n"
  "}  // namespace zizo\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
