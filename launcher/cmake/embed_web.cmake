# Writes a C++ source holding every file of the web folder as a byte array plus a
# name table, and the page's policy text. Run as a script:
#   cmake -DLIST=<file list> -DOUT=<.cpp> -DPOLICY=<policy file> -P embed_web.cmake
# The list holds one absolute path per line; names in the table are the base names.
if(NOT LIST OR NOT OUT OR NOT POLICY)
  message(FATAL_ERROR "embed_web.cmake needs -DLIST, -DOUT and -DPOLICY")
endif()
file(READ "${POLICY}" policy)
string(STRIP "${policy}" policy)
if(policy MATCHES "[\"\\\r\n]")
  message(FATAL_ERROR "${POLICY}: one line without quotes or backslashes expected")
endif()

file(STRINGS "${LIST}" files)
set(arrays "")
set(entries "")
set(index 0)
foreach(path IN LISTS files)
  if(path STREQUAL "")
    continue()
  endif()
  get_filename_component(name "${path}" NAME)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # A trailing zero keeps the array non-empty for an empty file; it is not counted.
  string(APPEND arrays "const unsigned char file_${index}[] = {${bytes}0};\n")
  string(REPLACE "\\" "\\\\" name "${name}")
  string(REPLACE "\"" "\\\"" name "${name}")
  string(APPEND entries "    {\"${name}\", {reinterpret_cast<const char*>(file_${index}), ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(content "// Generated from the web folder at build time; do not edit.\n#include \"web_files.h\"\n\nnamespace zelvo {\n\nstd::string_view page_policy() { return \"${policy}\"; }\n\nnamespace {\n${arrays}")
if(index EQUAL 0)
  string(APPEND content "}  // namespace\n\nstd::span<const WebFile> web_files() { return {}; }\n\n}  // namespace zelvo\n")
else()
  string(APPEND content "const WebFile table[] = {\n${entries}};\n}  // namespace\n\nstd::span<const WebFile> web_files() { return table; }\n\n}  // namespace zelvo\n")
endif()

file(WRITE "${OUT}" "${content}")
