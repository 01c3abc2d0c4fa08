/*
 * Checks the text handling of URL paths and file paths: decoding percent escapes, bringing a URL
 * path into clean form, and joining and cleaning file names for either separator. All of it works
 * on strings alone and never looks at a disk. Decoding and cleaning are separate steps: cleaning
 * leaves "%2e%2e" as a name, and decoding turns it into "..", so their order matters to a caller.
 */
#include "path.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

TEST(PercentDecode, DecodesEscapesAndRefusesBrokenOnes) {
    struct Case {
        std::string_view encoded;
        // Empty when a '%' lacks two hex digits after it; one broken escape refuses the whole path
        // instead of passing it through. The "%00" row needs an explicit length to keep its NUL.
        std::optional<std::string> decoded;
    } cases[] = {
        {"/sw.js", "/sw.js"},
        {"/%2e%2e/x", "/../x"},
        {"/%2E%2e", "/.."},
        {"/a%20b+c", "/a b+c"},  // '+' is no blank in a path
        {"/%25", "/%"},          // decoded once only
        {"/%252e", "/%2e"},
        {"/caf%C3%A9", "/caf\xc3\xa9"},
        {"/%00", std::string("/\0", 2)},
        {"/%", std::nullopt},
        {"/%4", std::nullopt},
        {"/%zz", std::nullopt},
        {"/%g0", std::nullopt},
        {"%", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(percent_decode(c.encoded), c.decoded) << c.encoded;
    }
}

// Empty and "." segments vanish, and ".." removes the segment before it but stops at the root. A
// trailing slash survives: "/a/b/.." gives "/a", and "/a/b/../" gives "/a/".
TEST(CleanUrlPath, GivesTheRedirectTarget) {
    struct Case {
        std::string_view path, clean;
    } cases[] = {
        {"/", "/"},
        {"/sw.js", "/sw.js"},
        {"/a/", "/a/"},  // trailing slash kept
        {"//", "/"},
        {"//sw.js", "/sw.js"},  // never a scheme-relative "//host" target
        {"///evil.example/x", "/evil.example/x"},
        {"/a//b", "/a/b"},
        {"/./sw.js", "/sw.js"},
        {"/a/.", "/a"},
        {"/a/./", "/a/"},
        {"/a/../sw.js", "/sw.js"},
        {"/..", "/"},
        {"/../../x", "/x"},
        {"/a/b/..", "/a"},
        {"/a/b/../", "/a/"},
        {"/..a/b", "/..a/b"},        // not a segment: left for the dot-pair rule
        {"/%2e%2e/x", "/%2e%2e/x"},  // encoded dots are names here
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clean_url_path(c.path), c.clean) << c.path;
        // The check must agree with the cleaner: it is true exactly when cleaning would change
        // nothing.
        EXPECT_EQ(is_clean_url_path(c.path), c.path == c.clean) << c.path;
    }
}

// With a backslash as separator, forward slashes are converted too. ".." cannot remove a drive or
// share root, but it is kept at the start of a relative path, where there is nothing to remove. An
// empty part adds no separator, so "" and "x" give "x" and not "/x".
TEST(JoinPath, JoinsInCleanFormForEitherSeparator) {
    struct Case {
        char separator;
        std::initializer_list<std::string_view> parts;
        std::string joined;
    } cases[] = {
        {'\\', {"C:\\Users\\an\\AppData\\Local", "ZELVO Light"}, "C:\\Users\\an\\AppData\\Local\\ZELVO Light"},
        {'\\', {"C:\\Users\\an\\AppData\\Local\\", "ZELVO Light"}, "C:\\Users\\an\\AppData\\Local\\ZELVO Light"},
        {'\\', {"C:/Program Files (x86)/", "Microsoft", "Edge"}, "C:\\Program Files (x86)\\Microsoft\\Edge"},
        {'\\', {"C:\\a\\.\\b\\..\\c", "d"}, "C:\\a\\c\\d"},
        {'\\', {"\\\\server\\share\\home", "ZELVO Light"}, "\\\\server\\share\\home\\ZELVO Light"},
        {'\\', {"\\\\server\\share\\..", "x"}, "\\\\server\\share\\x"},  // cannot climb out of the share
        {'\\', {"C:\\", "..", "x"}, "C:\\x"},
        {'\\', {"ZELVO Light", "EdgeProfile"}, "ZELVO Light\\EdgeProfile"},
        {'/', {"/home/an/.local/share/", "ZELVO Light"}, "/home/an/.local/share/ZELVO Light"},
        {'/', {"/home//an/./x/../", "ZELVO Light"}, "/home/an/ZELVO Light"},
        {'/', {"/a\\b", "c"}, "/a\\b/c"},  // a backslash is a plain character on POSIX
        {'/', {"../up", "x"}, "../up/x"},
        {'/', {"", "x"}, "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(join_path(c.separator, c.parts), c.joined);
    }
    // A relative first part that looks like a drive stays relative.
    EXPECT_EQ(clean_path('\\', "./n:/x"), ".\\n:\\x");
    // Removing "a/.." would leave "c:x", which Windows reads as a path on drive C, hence the
    // leading ".\".
    EXPECT_EQ(clean_path('\\', "a/../c:x"), ".\\c:x");
    // Cleaning a second time must keep that prefix, although a "." segment is normally dropped.
    EXPECT_EQ(clean_path('\\', clean_path('\\', "a/../c:x")), ".\\c:x");
    EXPECT_EQ(clean_path('/', ""), ".");
    EXPECT_EQ(clean_path('/', "a/.."), ".");
}

}  // namespace
}  // namespace zelvo
