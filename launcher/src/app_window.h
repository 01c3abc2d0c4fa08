// The app window: the browser in app mode on the page, with a profile folder of
// the program's own. The rules of each OS are pure logic over Platform, so every
// variant is tested on any OS with a fake; the plain name picks the variant for
// the OS this binary was compiled for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace zelvo {

inline constexpr std::string_view data_folder_name = "ZELVO Light";
inline constexpr std::string_view profile_folder_name = "EdgeProfile";

// Opens the address in an app window the way this OS does it.
void open_app(Platform& platform, std::string_view address);

// The five arguments, in order, that open the address in an app window.
std::vector<std::string> app_mode_arguments(std::string_view address, std::string_view profile_folder);

// Windows: LOCALAPPDATA, else USERPROFILE, else relative; Edge under the program
// folders or the user's own; without Edge the URL protocol handler.
std::string windows_local_app_dir(const Platform& platform, char separator = '\\');
std::string windows_edge_path(const Platform& platform, char separator = '\\');
void windows_open_app(Platform& platform, std::string_view address, char separator = '\\');

// POSIX: XDG_DATA_HOME, else ~/.local/share; the first of Edge, Chromium or Chrome
// on PATH; without one the desktop's opener ("xdg-open", on macOS "open").
// False when no window can have come up: nothing could be started, or there is no
// graphical session (neither DISPLAY nor WAYLAND_DISPLAY) to show one in.
std::string posix_local_app_dir(const Platform& platform);
std::string posix_browser_path(const Platform& platform);
bool posix_open_app(Platform& platform, std::string_view address, std::string_view opener);

// The line a Linux start prints to standard error when no window could be opened,
// so that someone who started it from a terminal knows where to go.
std::string no_window_line(std::string_view address);

}  // namespace zelvo
