#include "win_cmdline.h"

namespace zelvo {
namespace {

bool needsQuotes(std::string_view arg) {
    return arg.empty() || arg.find_first_of(" \t\n\v") != std::string_view::npos;
}

void appendBackslashes(std::string& out, std::size_t count) { out.append(count, '\\'); }

}  // namespace

std::string quoteWindowsArg(std::string_view arg) {
    const bool quoted = needsQuotes(arg);
    std::string out;
    out.reserve(arg.size() + 2);
    if (quoted) out.push_back('"');

    std::size_t pendingBackslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++pendingBackslashes;
            continue;
        }
        if (c == '"') {
            // 2n+1 backslashes before a quote give n backslashes and a literal quote.
            appendBackslashes(out, pendingBackslashes * 2 + 1);
        } else {
            // Backslashes not followed by a quote are taken literally.
            appendBackslashes(out, pendingBackslashes);
        }
        pendingBackslashes = 0;
        out.push_back(c);
    }
    // Trailing backslashes would escape the closing quote: double them when one follows.
    appendBackslashes(out, quoted ? pendingBackslashes * 2 : pendingBackslashes);

    if (quoted) out.push_back('"');
    return out;
}

std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& args) {
    std::string line;
    line.push_back('"');
    line.append(program);
    line.push_back('"');
    for (const auto& arg : args) {
        line.push_back(' ');
        line.append(quoteWindowsArg(arg));
    }
    return line;
}

}  // namespace zelvo
