#include "platform.h"

namespace zelvo {
namespace {

bool is_windows_separator(char c) { return c == '\\' || c == '/'; }

// Server name and share name of a UNC path, each with its separator if there is one.
std::size_t skip_server_and_share(std::string_view path, std::size_t i) {
    for (int part = 0; part < 2; ++part) {
        while (i < path.size() && !is_windows_separator(path[i])) ++i;
        if (i < path.size()) ++i;
    }
    return i;
}

// Length of the part of a Windows path that cannot be created: "C:\", "C:", "\",
// "\\server\share\", "\\?\C:\", "\\?\UNC\server\share\", or nothing for a relative path.
std::size_t windows_root_length(std::string_view path) {
    if (path.starts_with("\\\\?\\UNC\\")) return skip_server_and_share(path, 8);
    std::size_t i = path.starts_with("\\\\?\\") ? 4 : 0;
    if (i == 0 && path.size() >= 2 && is_windows_separator(path[0]) && is_windows_separator(path[1])) {
        return skip_server_and_share(path, 2);
    }
    if (path.size() >= i + 2 && path[i + 1] == ':') {
        i += 2;
        if (i < path.size() && is_windows_separator(path[i])) ++i;
        return i;
    }
    if (i < path.size() && is_windows_separator(path[i])) ++i;
    return i;
}

}  // namespace

std::error_code create_each_level(std::string_view path, char separator,
                                  const std::function<std::error_code(const std::string& folder)>& make_folder) {
    const bool windows = separator == '\\';
    auto is_separator = [&](char c) { return windows ? is_windows_separator(c) : c == separator; };
    const std::size_t root = windows ? windows_root_length(path) : (path.starts_with(separator) ? 1 : 0);
    std::string folder(path.substr(0, root));
    std::size_t pos = root;
    while (pos < path.size()) {
        std::size_t end = pos;
        while (end < path.size() && !is_separator(path[end])) ++end;
        if (end > pos) {
            // The root already ends where it should: "C:\", "C:", "\\srv\share\", "/".
            if (folder.size() > root) folder += separator;
            folder.append(path.substr(pos, end - pos));
            if (auto error = make_folder(folder)) return error;
        }
        pos = end + 1;
    }
    return {};
}

}  // namespace zelvo
