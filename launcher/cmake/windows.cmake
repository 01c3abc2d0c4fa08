# Windows settings for the launcher: GUI subsystem, static runtime, Winsock, the icon and
# version resource, and the Win32-only tests. Included from CMakeLists.txt for WIN32.

enable_language(RC)

# Windows 10 as the floor (Asio otherwise assumes Windows 7); wide-character API only.
target_compile_definitions(zelvo_asio INTERFACE
  _WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(zelvo_asio INTERFACE ws2_32 mswsock iphlpapi bcrypt advapi32 user32)
# No runtime DLLs: the .exe must start on a bare Windows. No link time in the header either:
# two builds of one commit give the same bytes.
target_link_options(zelvo_asio INTERFACE -static -Wl,--no-insert-timestamp)

# --- Icon: the frames Windows shows (16 to 256 px) from the client's desktop icon set -----
# (client/tools/icons.mjs --out DIR); without it the served folder's icons, else a fallback.
set(ZELVO_ICON_DIR "" CACHE PATH "Folder with icon-16.png … icon-256.png for the Windows icon")
set(ZELVO_RES_DIR "${CMAKE_BINARY_DIR}/res")
set(ZELVO_ICO "${ZELVO_RES_DIR}/zelvo-light.ico")
if(ZELVO_ICON_DIR AND EXISTS "${ZELVO_ICON_DIR}/icon-256.png")
  set(ZELVO_ICON_PNGS "")
  foreach(size 16 24 32 48 64 256)
    list(APPEND ZELVO_ICON_PNGS "${ZELVO_ICON_DIR}/icon-${size}.png")
  endforeach()
else()
  set(ZELVO_ICON_PNGS "${ZELVO_SERVED_WEB_DIR}/icon-192.png" "${ZELVO_SERVED_WEB_DIR}/icon-512.png")
endif()
set(ZELVO_ICON_FALLBACK "${CMAKE_CURRENT_SOURCE_DIR}/res/fallback-icon-256.png")
set(ZELVO_ICON_DEPENDS "${ZELVO_ICON_FALLBACK}" "${CMAKE_CURRENT_SOURCE_DIR}/cmake/make_ico.cmake"
    "${ZELVO_WEB_LIST_FILE}")
foreach(png IN LISTS ZELVO_ICON_PNGS)
  if(EXISTS "${png}")
    list(APPEND ZELVO_ICON_DEPENDS "${png}")
  endif()
endforeach()
list(JOIN ZELVO_ICON_PNGS "|" ZELVO_ICON_PNG_ARG)
file(MAKE_DIRECTORY "${ZELVO_RES_DIR}")
add_custom_command(
  OUTPUT "${ZELVO_ICO}"
  COMMAND "${CMAKE_COMMAND}" "-DICO_OUT=${ZELVO_ICO}" "-DICO_PNGS=${ZELVO_ICON_PNG_ARG}"
          "-DICO_FALLBACK=${ZELVO_ICON_FALLBACK}"
          -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/make_ico.cmake"
  DEPENDS ${ZELVO_ICON_DEPENDS}
  COMMENT "Making the program icon"
  VERBATIM)
add_custom_target(zelvo_icon DEPENDS "${ZELVO_ICO}")

# --- Version resource: the version is the one in package.json -----------------------
set(ZELVO_PACKAGE_JSON "${CMAKE_CURRENT_SOURCE_DIR}/../package.json")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ZELVO_PACKAGE_JSON}")
file(READ "${ZELVO_PACKAGE_JSON}" ZELVO_PACKAGE)
string(JSON ZELVO_VERSION GET "${ZELVO_PACKAGE}" version)
if(NOT ZELVO_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "package.json: version \"${ZELVO_VERSION}\" is not MAJOR.MINOR.PATCH")
endif()
set(ZELVO_VERSION_MAJOR "${CMAKE_MATCH_1}")
set(ZELVO_VERSION_MINOR "${CMAKE_MATCH_2}")
set(ZELVO_VERSION_PATCH "${CMAKE_MATCH_3}")
set(ZELVO_MANIFEST "${ZELVO_RES_DIR}/zelvo-light.manifest")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/res/zelvo-light.manifest.in" "${ZELVO_MANIFEST}" @ONLY)
set(ZELVO_RC "${ZELVO_RES_DIR}/zelvo-light.rc")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/res/zelvo-light.rc.in" "${ZELVO_RC}" @ONLY)
set_source_files_properties("${ZELVO_RC}" PROPERTIES OBJECT_DEPENDS "${ZELVO_ICO};${ZELVO_MANIFEST}")

foreach(exe IN LISTS ZELVO_EXECUTABLES)
  # GUI subsystem: no console window. mingw's start-up code still calls main.
  set_target_properties(${exe} PROPERTIES WIN32_EXECUTABLE ON)
  target_sources(${exe} PRIVATE "${ZELVO_RC}")
  target_include_directories(${exe} PRIVATE "${ZELVO_RES_DIR}")
  add_dependencies(${exe} zelvo_icon)
  # The release .exe carries no symbol tables (they would more than double its size).
  target_link_options(${exe} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
endforeach()

# --- Win32-only tests (run under Wine through CTest) -----------------------------------
target_link_libraries(zelvo_unit_tests PRIVATE shell32)

# Child for the process tests: writes the arguments Windows split from its command line.
add_executable(zelvo_echo_args "${CMAKE_CURRENT_SOURCE_DIR}/tests/wine/echo_args.cpp")
target_compile_definitions(zelvo_echo_args PRIVATE _WIN32_WINNT=0x0A00 UNICODE _UNICODE)
target_link_libraries(zelvo_echo_args PRIVATE shell32)
target_link_options(zelvo_echo_args PRIVATE -static -municode)

add_executable(zelvo_win32_tests "${CMAKE_CURRENT_SOURCE_DIR}/tests/wine/platform_win32_test.cpp")
target_link_libraries(zelvo_win32_tests PRIVATE zelvo_core ${ZELVO_GTEST_LIBS})
add_dependencies(zelvo_win32_tests zelvo_echo_args)
add_test(NAME win32_platform COMMAND zelvo_win32_tests)

# Reads and closes the launcher's message dialog in the end-to-end run under Wine.
add_executable(zelvo_close_dialog "${CMAKE_CURRENT_SOURCE_DIR}/tests/wine/close_dialog.cpp")
target_compile_definitions(zelvo_close_dialog PRIVATE _WIN32_WINNT=0x0A00 UNICODE _UNICODE)
target_link_libraries(zelvo_close_dialog PRIVATE user32)
target_link_options(zelvo_close_dialog PRIVATE -static -municode)

# Sets the request to stop, as the installer does, in the end-to-end run under Wine.
add_executable(zelvo_ask_to_stop "${CMAKE_CURRENT_SOURCE_DIR}/tests/wine/ask_to_stop.cpp")
target_compile_definitions(zelvo_ask_to_stop PRIVATE _WIN32_WINNT=0x0A00 UNICODE _UNICODE)
target_include_directories(zelvo_ask_to_stop PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
target_link_options(zelvo_ask_to_stop PRIVATE -static -municode)
