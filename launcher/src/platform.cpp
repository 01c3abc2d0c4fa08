#include "platform.h"

#include "http_request.h"
#include "number.h"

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

// Local addresses as the kernel prints them: each 32-bit word in host order, hex.
// Both byte orders are accepted for IPv4, so a big-endian table reads the same.
bool reaches_ipv4_loopback(std::string_view address) {
    static constexpr std::string_view reachable[] = {
        "0100007F",
        "7F000001",
        "00000000",  // tcp
        "0000000000000000FFFF00000100007F",
        "0000000000000000FFFF00007F000001",  // tcp6, mapped
        "00000000000000000000000000000000",  // tcp6, any
    };
    for (std::string_view r : reachable) {
        if (iequals(address, r)) return true;
    }
    return false;
}

std::optional<std::uint32_t> parse_uid(std::string_view text) {
    auto value = parse_unsigned(text, 10, UINT32_MAX);
    if (!value) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::vector<std::string_view> blank_separated(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

}  // namespace

std::vector<std::uint32_t> loopback_listener_uids(std::string_view table, std::uint16_t port) {
    // "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ..."
    constexpr std::size_t local_column = 1, state_column = 3, uid_column = 7;
    constexpr std::string_view listening = "0A";
    std::vector<std::uint32_t> uids;
    std::size_t pos = table.find('\n');  // the first line names the columns
    while (pos != std::string_view::npos && pos < table.size()) {
        std::size_t end = table.find('\n', pos + 1);
        std::string_view line = table.substr(pos + 1, end == std::string_view::npos ? end : end - pos - 1);
        pos = end;
        std::vector<std::string_view> words = blank_separated(line);
        if (words.size() <= uid_column || words[state_column] != listening) continue;
        std::string_view local = words[local_column];
        std::size_t colon = local.rfind(':');
        if (colon == std::string_view::npos || parse_unsigned(local.substr(colon + 1), 16, UINT16_MAX) != port)
            continue;
        if (!reaches_ipv4_loopback(local.substr(0, colon))) continue;
        if (auto uid = parse_uid(words[uid_column])) uids.push_back(*uid);
    }
    return uids;
}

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
