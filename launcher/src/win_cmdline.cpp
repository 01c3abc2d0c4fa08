#include "win_cmdline.h"

namespace zelvo {
namespace {

bool needs_quotes(std::string_view arg) {
    return arg.empty() || arg.find_first_of(" \t\n\v") != std::string_view::npos;
}

void append_backslashes(std::string& out, std::size_t count) { out.append(count, '\\'); }

}  // namespace

std::string quote_windows_arg(std::string_view arg) {
    const bool quoted = needs_quotes(arg);
    std::string out;
    out.reserve(arg.size() + 2);
    if (quoted) out.push_back('"');

    std::size_t pending_backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++pending_backslashes;
            continue;
        }
        if (c == '"') {
            // 2n+1 backslashes before a quote give n backslashes and a literal quote.
            append_backslashes(out, pending_backslashes * 2 + 1);
        } else {
            // Backslashes not followed by a quote are taken literally.
            append_backslashes(out, pending_backslashes);
        }
        pending_backslashes = 0;
        out.push_back(c);
    }
    // Trailing backslashes would escape the closing quote: double them when one follows.
    append_backslashes(out, quoted ? pending_backslashes * 2 : pending_backslashes);

    if (quoted) out.push_back('"');
    return out;
}

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
    std::string line;
    line.push_back('"');
    line.append(program);
    line.push_back('"');
    for (const auto& arg : args) {
        line.push_back(' ');
        line.append(quote_windows_arg(arg));
    }
    return line;
}

}  // namespace zelvo
