# Turns a template file into a C++ array named VARIABLE, byte for byte.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(source_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.new"
  "// Generated from ${source_name}; do not edit.\n"
  "#pragma once\n"
  "namespace zizo {\n"
  "inline constexpr unsigned char ${VARIABLE}[] = {${bytes}};\n"
  "}  // namespace zizo\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
