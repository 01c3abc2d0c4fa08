#pragma once
// Windows command-line quoting. Windows hands a child one command-line string, which the
// child splits back into arguments (CommandLineToArgvW and the C runtime follow the same
// rules). These functions produce that string so that each argument arrives whole.
// Plain byte work on UTF-8 text: every character the rules care about is ASCII.

#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

// One argument, quoted and escaped for any position after the program name.
std::string quote_windows_arg(std::string_view arg);

// The whole command line: the program name (split by simpler rules, so it is only ever
// wrapped in quotes and never escaped) followed by each argument, blank-separated.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

}  // namespace zelvo
