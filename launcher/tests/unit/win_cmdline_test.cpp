/*
 * Checks that arguments are joined into a Windows command line that splits back into the same
 * arguments. quoteCases is the shared table: one test compares quote_windows_arg with the expected
 * text, and on Windows the system's own splitter takes apart a line made of all the table's
 * arguments. A new row is thus covered by both. A separate test fixes a complete browser command
 * line.
 */
#include "win_cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <shellapi.h>
#endif

namespace zelvo {
namespace {

struct QuoteCase {
    const char* name;
    std::string arg;
    std::string expected;
};

const std::vector<QuoteCase>& quoteCases() {
    static const std::vector<QuoteCase> cases = {
        {"plain flag", "--no-first-run", "--no-first-run"},
        {"app address", "--app=http://127.0.0.1:38421/?v=21", "--app=http://127.0.0.1:38421/?v=21"},
        {"handler verb with comma", "url.dll,FileProtocolHandler", "url.dll,FileProtocolHandler"},
        {"profile folder with blank and non-ASCII",
         "--user-data-dir=C:\\Users\\Zo\xc3\xab\\AppData\\Local\\ZELVO Light\\EdgeProfile",
         "\"--user-data-dir=C:\\Users\\Zo\xc3\xab\\AppData\\Local\\ZELVO Light\\EdgeProfile\""},
        {"empty argument", "", "\"\""},
        {"tab", "a\tb", "\"a\tb\""},
        {"trailing backslash, quoted", "C:\\ZELVO Light\\", "\"C:\\ZELVO Light\\\\\""},
        {"two trailing backslashes, quoted", "C:\\x y\\\\", "\"C:\\x y\\\\\\\\\""},
        {"trailing backslash, unquoted", "C:\\dir\\", "C:\\dir\\"},
        {"inner backslashes stay single", "\\\\server\\share x\\f", "\"\\\\server\\share x\\f\""},
        {"embedded quote", "a\"b", "a\\\"b"},
        {"quotes within blanks", "say \"hi\"", "\"say \\\"hi\\\"\""},
        {"backslash before quote", "a\\\"b", "a\\\\\\\"b"},
        {"two backslashes before quote", "a\\\\\"b c", "\"a\\\\\\\\\\\"b c\""},
        {"lone quote", "\"", "\\\""},
    };
    return cases;
}

TEST(WinCmdline, QuotesEachArgumentByTheWindowsRules) {
    for (const auto& c : quoteCases()) {
        EXPECT_EQ(quote_windows_arg(c.arg), c.expected) << c.name;
    }
}

TEST(WinCmdline, CommandLineQuotesProgramAndKeepsArgumentOrder) {
    const std::string edge = "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe";
    const std::vector<std::string> args = {
        "--app=http://127.0.0.1:38421/?v=21",
        "--user-data-dir=C:\\Users\\Zo\xc3\xab\\AppData\\Local\\ZELVO Light\\EdgeProfile",
        "--no-first-run",
        "--disable-background-mode",
        "--disable-features=msEdgeSidebarV2",
    };
    EXPECT_EQ(windows_command_line(edge, args),
              "\"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe\" "
              "--app=http://127.0.0.1:38421/?v=21 "
              "\"--user-data-dir=C:\\Users\\Zo\xc3\xab\\AppData\\Local\\ZELVO Light\\EdgeProfile\" "
              "--no-first-run --disable-background-mode --disable-features=msEdgeSidebarV2");
    // The program is quoted even without a blank, unlike an argument, and no blank follows it when
    // there are no arguments.
    EXPECT_EQ(windows_command_line("rundll32", {}), "\"rundll32\"");
}

#ifdef _WIN32
// The first call measures and the second fills. With an explicit length no terminating NUL is
// counted; a length of 0 makes the call fail, so empty text returns early.
std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

// The real splitter of Windows is the judge: every argument must come back unchanged.
TEST(WinCmdline, WindowsSplitsTheLineBackIntoTheSameArguments) {
    std::vector<std::string> args;
    for (const auto& c : quoteCases()) args.push_back(c.arg);
    const std::string program = "C:\\Program Files\\ZELVO Light\\zelvo-light.exe";

    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(widen(windows_command_line(program, args)).c_str(), &argc);
    ASSERT_NE(argv, nullptr);
    // The program adds one to the count; an empty argument that got lost would show here.
    ASSERT_EQ(argc, int(args.size()) + 1);
    EXPECT_EQ(std::wstring(argv[0]), widen(program));
    for (std::size_t i = 0; i < args.size(); ++i) {
        EXPECT_EQ(std::wstring(argv[i + 1]), widen(args[i])) << quoteCases()[i].name;
    }
    // argv and its strings share one block, so a single call frees them.
    LocalFree(argv);
}
#endif

}  // namespace
}  // namespace zelvo
