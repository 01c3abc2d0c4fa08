// Path texts: the URL path rules of the HTTP service and the clean joining of file
// system paths. Pure functions over strings.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

// Decodes %XX escapes of a URL path. A '%' not followed by two hex digits makes the
// path malformed (nullopt). '+' stays '+': it means a blank only in queries.
std::optional<std::string> percent_decode(std::string_view encoded);

// The clean form of a URL path: rooted, no empty, "." or ".." segments ("..", where
// it would climb above the root, is dropped), a trailing slash kept.
std::string clean_url_path(std::string_view path);

inline bool is_clean_url_path(std::string_view path) { return clean_url_path(path) == path; }

// Joins file system path parts with the given separator and cleans the result: no
// empty, "." or ".." parts, no doubled separators. With '\\' as separator '/' counts
// as a separator too, and a drive ("C:") or share ("\\host\share") prefix is kept.
std::string join_path(char separator, std::initializer_list<std::string_view> parts);
std::string clean_path(char separator, std::string_view path);

}  // namespace zelvo
