#include "path.h"

#include <vector>

#include "number.h"

namespace zelvo {
namespace {

// Resolves "." and ".." lexically; rooted paths cannot climb above their root,
// relative ones keep the ".." parts they cannot resolve.
std::vector<std::string_view> resolve_segments(const std::vector<std::string_view>& parts, bool rooted) {
    std::vector<std::string_view> out;
    for (std::string_view part : parts) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!out.empty() && out.back() != "..") {
                out.pop_back();
            } else if (!rooted) {
                out.push_back(part);
            }
            continue;
        }
        out.push_back(part);
    }
    return out;
}

std::vector<std::string_view> split(std::string_view text, auto is_separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || is_separator(text[i])) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::string join_segments(const std::vector<std::string_view>& segments, char separator) {
    std::string out;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i) out += separator;
        out += segments[i];
    }
    return out;
}

// Length of a Windows volume prefix: "C:" or "\\host\share".
std::size_t windows_volume_length(std::string_view path) {
    auto is_sep = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        return 2;
    }
    if (path.size() >= 3 && is_sep(path[0]) && is_sep(path[1]) && !is_sep(path[2])) {
        std::size_t host_end = 2;
        while (host_end < path.size() && !is_sep(path[host_end])) ++host_end;
        if (host_end + 1 >= path.size() || is_sep(path[host_end + 1])) return 0;
        std::size_t share_end = host_end + 1;
        while (share_end < path.size() && !is_sep(path[share_end])) ++share_end;
        return share_end;
    }
    return 0;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view encoded) {
    std::string out;
    out.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            out += encoded[i];
            continue;
        }
        if (encoded.size() - i < 3) return std::nullopt;
        std::optional<std::uint64_t> byte = parse_unsigned(encoded.substr(i + 1, 2), 16);
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
        i += 2;
    }
    return out;
}

std::string clean_url_path(std::string_view path) {
    auto segments = resolve_segments(split(path, [](char c) { return c == '/'; }), true);
    std::string out = "/" + join_segments(segments, '/');
    if (!path.empty() && path.back() == '/' && out != "/") out += '/';
    return out;
}

std::string clean_path(char separator, std::string_view path) {
    std::string volume;
    if (separator == '\\') {
        std::size_t length = windows_volume_length(path);
        volume.assign(path.substr(0, length));
        for (char& c : volume) {
            if (c == '/') c = '\\';
        }
        path.remove_prefix(length);
    }
    auto is_separator = [separator](char c) { return c == separator || (separator == '\\' && c == '/'); };
    bool rooted = !path.empty() && is_separator(path.front());
    auto segments = resolve_segments(split(path, is_separator), rooted);
    std::string out = volume;
    if (rooted) out += separator;
    // "a\..\c:x" must not turn into a path on drive c: when cleaned.
    if (separator == '\\' && volume.empty() && !rooted && !segments.empty() &&
        segments.front().find(':') != std::string_view::npos) {
        out += ".\\";
    }
    out += join_segments(segments, separator);
    if (out.empty()) return ".";
    return out;
}

std::string join_path(char separator, std::initializer_list<std::string_view> parts) {
    std::string joined;
    for (std::string_view part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += separator;
        joined += part;
    }
    if (joined.empty()) return "";
    return clean_path(separator, joined);
}

}  // namespace zelvo
