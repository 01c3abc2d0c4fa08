# Writes a Windows .ico whose entries are PNG images (supported since Windows Vista).
# Usage: cmake -DICO_OUT=<file> -DICO_PNGS=<png|png...> -DICO_FALLBACK=<png> -P make_ico.cmake
# PNGs that are missing are left out; with none left, the fallback image is used.

string(REPLACE "|" ";" wanted "${ICO_PNGS}")
set(pngs "")
foreach(png IN LISTS wanted)
  if(EXISTS "${png}")
    list(APPEND pngs "${png}")
  endif()
endforeach()
if(NOT pngs)
  set(pngs "${ICO_FALLBACK}")
endif()

# Little-endian bytes of VALUE as octal escapes for printf: CMake cannot write NUL bytes itself.
function(append_le out value count)
  set(text "${${out}}")
  foreach(i RANGE 1 ${count})
    math(EXPR byte "${value} % 256")
    math(EXPR value "${value} / 256")
    math(EXPR d1 "${byte} / 64")
    math(EXPR d2 "(${byte} / 8) % 8")
    math(EXPR d3 "${byte} % 8")
    string(APPEND text "\\${d1}${d2}${d3}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(png_dimension png offset out)
  file(READ "${png}" hex OFFSET ${offset} LIMIT 4 HEX)
  math(EXPR value "0x${hex}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

list(LENGTH pngs count)
set(header "")
append_le(header 0 2)          # reserved
append_le(header 1 2)          # type: icon
append_le(header ${count} 2)

math(EXPR offset "6 + 16 * ${count}")
foreach(png IN LISTS pngs)
  file(READ "${png}" magic LIMIT 8 HEX)
  if(NOT magic STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "not a PNG image: ${png}")
  endif()
  png_dimension("${png}" 16 width)
  png_dimension("${png}" 20 height)
  file(SIZE "${png}" size)
  # One byte per side; 0 stands for 256 or more.
  foreach(side width height)
    if(${side} GREATER_EQUAL 256)
      set(${side} 0)
    endif()
    append_le(header ${${side}} 1)
  endforeach()
  append_le(header 0 1)        # palette size
  append_le(header 0 1)        # reserved
  append_le(header 1 2)        # colour planes
  append_le(header 32 2)       # bits per pixel
  append_le(header ${size} 4)
  append_le(header ${offset} 4)
  math(EXPR offset "${offset} + ${size}")
endforeach()

set(header_file "${ICO_OUT}.header")
execute_process(COMMAND printf "${header}" OUTPUT_FILE "${header_file}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not write the icon header")
endif()
execute_process(COMMAND cat "${header_file}" ${pngs} OUTPUT_FILE "${ICO_OUT}" RESULT_VARIABLE rc)
file(REMOVE "${header_file}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not write ${ICO_OUT}")
endif()
