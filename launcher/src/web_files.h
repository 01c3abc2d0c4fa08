// The web folder compiled into the executable: five files, no sub-folder, read-only.
#pragma once

#include <span>
#include <string_view>

namespace zelvo {

struct WebFile {
    std::string_view name;  // base name, e.g. "sw.js"
    std::string_view bytes;
};

// Sorted by name; generated at build time from the client's web folder.
std::span<const WebFile> web_files();

// The page's Content-Security-Policy, computed by the client build from the page's
// own inline script and style, compiled in beside the files.
std::string_view page_policy();

}  // namespace zelvo
