#include "app_window.h"

#include <array>
#include <cstdio>

#include "path.h"

namespace zelvo {

std::vector<std::string> app_mode_arguments(std::string_view address, std::string_view profile_folder) {
    return {
        "--app=" + std::string(address),
        "--user-data-dir=" + std::string(profile_folder),
        "--no-first-run",
        "--disable-background-mode",
        "--disable-features=msEdgeSidebarV2",
    };
}

// ---- Windows ------------------------------------------------------------------

std::string windows_local_app_dir(const Platform& platform, char separator) {
    for (const char* variable : {"LOCALAPPDATA", "USERPROFILE"}) {
        if (auto base = platform.env(variable)) return join_path(separator, {*base, data_folder_name});
    }
    return std::string(data_folder_name);
}

std::string windows_edge_path(const Platform& platform, char separator) {
    for (const char* variable : {"PROGRAMFILES(X86)", "PROGRAMFILES", "LOCALAPPDATA"}) {
        auto base = platform.env(variable);
        if (!base) continue;  // never a relative path for Edge
        std::string candidate = join_path(separator, {*base, "Microsoft", "Edge", "Application", "msedge.exe"});
        PathStatus status;
        if (!platform.path_status(candidate, status) && status.kind == PathKind::file) return candidate;
    }
    return {};
}

void windows_open_app(Platform& platform, std::string_view address, char separator) {
    std::string edge = windows_edge_path(platform, separator);
    if (edge.empty()) {
        (void)platform.start_process("rundll32", {"url.dll,FileProtocolHandler", std::string(address)}, true);
        return;
    }
    std::string profile = join_path(separator, {windows_local_app_dir(platform, separator), profile_folder_name});
    (void)platform.create_folders(profile, 0700);  // Edge gets the path all the same
    (void)platform.start_process(edge, app_mode_arguments(address, profile), false);
}

// ---- POSIX --------------------------------------------------------------------

std::string posix_local_app_dir(const Platform& platform) {
    // Relative values of XDG_DATA_HOME are to be ignored.
    if (auto data_home = platform.env("XDG_DATA_HOME"); data_home && data_home->front() == '/') {
        return join_path('/', {*data_home, data_folder_name});
    }
    if (auto home = platform.env("HOME")) return join_path('/', {*home, ".local", "share", data_folder_name});
    return std::string(data_folder_name);
}

std::string posix_browser_path(const Platform& platform) {
    static constexpr std::array<std::string_view, 6> names = {"microsoft-edge", "microsoft-edge-stable",
                                                              "chromium",       "chromium-browser",
                                                              "google-chrome",  "google-chrome-stable"};
    auto search_path = platform.env("PATH");
    if (!search_path) return {};
    for (std::string_view name : names) {
        std::string_view rest = *search_path;
        while (true) {
            std::size_t colon = rest.find(':');
            std::string_view folder = rest.substr(0, colon);
            if (!folder.empty()) {
                std::string candidate = join_path('/', {folder, name});
                PathStatus status;
                if (!platform.path_status(candidate, status) && status.kind == PathKind::file && status.executable) {
                    return candidate;
                }
            }
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    return {};
}

bool posix_open_app(Platform& platform, std::string_view address, std::string_view opener) {
    // Started all the same without a session: a display we do not know of may serve.
    const bool session = platform.env("DISPLAY") || platform.env("WAYLAND_DISPLAY");
    std::string browser = posix_browser_path(platform);
    if (browser.empty()) {
        return !platform.start_process(std::string(opener), {std::string(address)}, true) && session;
    }
    std::string profile = join_path('/', {posix_local_app_dir(platform), profile_folder_name});
    (void)platform.create_folders(profile, 0700);
    std::vector<std::string> arguments = app_mode_arguments(address, profile);
    // Chromium refuses to start as root without it.
    if (platform.runs_as_root()) arguments.push_back("--no-sandbox");
    return !platform.start_process(browser, arguments, false) && session;
}

std::string no_window_line(std::string_view address) {
    // The origin is what a user types; the query only keeps caches apart.
    std::string_view origin = address.substr(0, address.find('?'));
    return "ZELVO Light draait op " + std::string(origin) +
           " maar kon geen venster openen; open dat adres in je browser.\n";
}

// ---- This OS ------------------------------------------------------------------

void open_app(Platform& platform, std::string_view address) {
#if defined(_WIN32)
    windows_open_app(platform, address);
#elif defined(__APPLE__)
    posix_open_app(platform, address, "open");
#else
    if (!posix_open_app(platform, address, "xdg-open")) std::fputs(no_window_line(address).c_str(), stderr);
#endif
}

}  // namespace zelvo
