#include "app_window.h"

#include <gtest/gtest.h>

#include "constants.h"
#include "fakes/fake_platform.h"

namespace zelvo {
namespace {

using testing::FakePlatform;

const std::string x86_edge = "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe";
const std::string program_files_edge = "C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe";
const std::string user_edge = "C:\\Users\\An Peeters\\AppData\\Local\\Microsoft\\Edge\\Application\\msedge.exe";

FakePlatform windows_machine() {
    FakePlatform p;
    p.separator = '\\';
    p.variables = {{"PROGRAMFILES(X86)", "C:\\Program Files (x86)"},
                   {"PROGRAMFILES", "C:\\Program Files"},
                   {"LOCALAPPDATA", "C:\\Users\\An Peeters\\AppData\\Local"},
                   {"USERPROFILE", "C:\\Users\\An Peeters"}};
    return p;
}

TEST(EdgePath, CandidatesInOrder) {
    struct Case {
        const char* why;
        std::vector<std::string> files, folders, failing, unset;
        std::string expected;
    } cases[] = {
        {"both program folders: x86 first", {x86_edge, program_files_edge}, {}, {}, {}, x86_edge},
        {"only under PROGRAMFILES", {program_files_edge, user_edge}, {}, {}, {}, program_files_edge},
        {"installed for the user only", {user_edge}, {}, {}, {}, user_edge},
        {"a folder named msedge.exe is passed over", {user_edge}, {x86_edge}, {}, {}, user_edge},
        {"a failing status query is passed over", {x86_edge, user_edge}, {}, {x86_edge}, {}, user_edge},
        {"x86 variable unset", {program_files_edge}, {}, {}, {"PROGRAMFILES(X86)"}, program_files_edge},
        {"no Edge at all", {}, {}, {}, {}, ""},
        {"all variables unset", {x86_edge}, {}, {}, {"PROGRAMFILES(X86)", "PROGRAMFILES", "LOCALAPPDATA"}, ""},
    };
    for (const Case& c : cases) {
        FakePlatform p = windows_machine();
        for (const auto& f : c.files) p.add_file(f);
        for (const auto& f : c.folders) p.add_folder(f);
        for (const auto& f : c.failing) p.failing_paths.insert(f);
        for (const auto& v : c.unset) p.variables[v] = "";  // empty counts as unset
        EXPECT_EQ(windows_edge_path(p), c.expected) << c.why;
        EXPECT_TRUE(p.created.empty()) << c.why;
    }
}

TEST(EdgePath, NeverTriesARelativePath) {
    FakePlatform p;  // no variables at all
    p.add_file("Microsoft\\Edge\\Application\\msedge.exe");
    EXPECT_EQ(windows_edge_path(p), "");
}

TEST(LocalAppDir, FallsBackToHomeThenRelative) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::string expected;
    } cases[] = {
        {{{"LOCALAPPDATA", "C:\\Users\\an\\AppData\\Local\\"}, {"USERPROFILE", "C:\\Users\\an"}},
         "C:\\Users\\an\\AppData\\Local\\ZELVO Light"},
        {{{"LOCALAPPDATA", ""}, {"USERPROFILE", "C:\\Users\\an"}}, "C:\\Users\\an\\ZELVO Light"},
        {{{"USERPROFILE", "D:\\home\\an"}}, "D:\\home\\an\\ZELVO Light"},
        {{{"USERPROFILE", ""}}, "ZELVO Light"},
        {{}, "ZELVO Light"},
    };
    for (const Case& c : cases) {
        FakePlatform p;
        p.variables = c.variables;
        EXPECT_EQ(windows_local_app_dir(p), c.expected);
        EXPECT_TRUE(p.created.empty());
    }
}

TEST(OpenAppWindows, StartsEdgeInAppModeWithItsOwnProfile) {
    FakePlatform p = windows_machine();
    p.add_file(program_files_edge);
    windows_open_app(p, app_address);

    const std::string profile = "C:\\Users\\An Peeters\\AppData\\Local\\ZELVO Light\\EdgeProfile";
    ASSERT_EQ(p.created.size(), 1u);
    EXPECT_EQ(p.created[0].path, profile);
    EXPECT_EQ(p.created[0].mode, 0700u);
    ASSERT_EQ(p.started.size(), 1u);
    EXPECT_EQ(p.started[0].program, program_files_edge);
    EXPECT_FALSE(p.started[0].search_path);
    EXPECT_EQ(
        p.started[0].args,
        (std::vector<std::string>{"--app=http://127.0.0.1:38421/?v=21", "--user-data-dir=" + profile, "--no-first-run",
                                  "--disable-background-mode", "--disable-features=msEdgeSidebarV2"}));
}

TEST(OpenAppWindows, ProfileInHomeWhenLocalAppDataIsUnsetAndFailuresAreIgnored) {
    FakePlatform p = windows_machine();
    p.variables.erase("LOCALAPPDATA");
    p.add_file(x86_edge);
    p.fail_folders = true;
    p.fail_start = true;
    windows_open_app(p, app_address);
    ASSERT_EQ(p.started.size(), 1u);  // started all the same, and no fallback after the failure
    EXPECT_EQ(p.started[0].args[1], "--user-data-dir=C:\\Users\\An Peeters\\ZELVO Light\\EdgeProfile");
}

TEST(OpenAppWindows, WithoutEdgeTheProtocolHandlerAndNoFolder) {
    FakePlatform p = windows_machine();
    windows_open_app(p, app_address);
    EXPECT_TRUE(p.created.empty());
    ASSERT_EQ(p.started.size(), 1u);
    EXPECT_EQ(p.started[0].program, "rundll32");
    EXPECT_TRUE(p.started[0].search_path);
    EXPECT_EQ(p.started[0].args,
              (std::vector<std::string>{"url.dll,FileProtocolHandler", "http://127.0.0.1:38421/?v=21"}));
}

TEST(PosixBrowser, FirstNameInPriorityOrderAcrossThePath) {
    struct Case {
        const char* why;
        std::string path_variable;
        std::vector<std::string> files, not_executable, folders;
        std::string expected;
    } cases[] = {
        {"Edge before Chromium even later on PATH",
         "/usr/bin:/opt/edge",
         {"/usr/bin/chromium", "/opt/edge/microsoft-edge"},
         {},
         {},
         "/opt/edge/microsoft-edge"},
        {"Chromium before Chrome",
         "/usr/bin",
         {"/usr/bin/google-chrome", "/usr/bin/chromium-browser"},
         {},
         {},
         "/usr/bin/chromium-browser"},
        {"the earlier folder wins for one name", "/a:/b", {"/a/chromium", "/b/chromium"}, {}, {}, "/a/chromium"},
        {"not executable is passed over", "/a:/b", {"/b/chromium"}, {"/a/chromium"}, {}, "/b/chromium"},
        {"a folder is passed over",
         "/a:/b",
         {"/b/google-chrome-stable"},
         {},
         {"/a/chromium"},
         "/b/google-chrome-stable"},
        {"empty entries and trailing slashes",
         "::/usr/local/bin/:",
         {"/usr/local/bin/microsoft-edge-stable"},
         {},
         {},
         "/usr/local/bin/microsoft-edge-stable"},
        {"none", "/usr/bin:/bin", {"/usr/bin/firefox"}, {}, {}, ""},
        {"no PATH", "", {"/usr/bin/chromium"}, {}, {}, ""},
    };
    for (const Case& c : cases) {
        FakePlatform p;
        p.variables["PATH"] = c.path_variable;
        for (const auto& f : c.files) p.add_file(f);
        for (const auto& f : c.not_executable) p.add_file(f, false);
        for (const auto& f : c.folders) p.add_folder(f);
        EXPECT_EQ(posix_browser_path(p), c.expected) << c.why;
    }
}

TEST(PosixLocalAppDir, XdgDataHomeThenHome) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::string expected;
    } cases[] = {
        {{{"XDG_DATA_HOME", "/data/an/"}, {"HOME", "/home/an"}}, "/data/an/ZELVO Light"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/an"}}, "/home/an/.local/share/ZELVO Light"},
        {{{"XDG_DATA_HOME", "relative/dir"}, {"HOME", "/home/an"}}, "/home/an/.local/share/ZELVO Light"},
        {{}, "ZELVO Light"},
    };
    for (const Case& c : cases) {
        FakePlatform p;
        p.variables = c.variables;
        EXPECT_EQ(posix_local_app_dir(p), c.expected);
    }
}

TEST(OpenAppPosix, BrowserArgumentsAndNoSandboxOnlyForRoot) {
    for (bool root : {false, true}) {
        FakePlatform p;
        p.root = root;
        p.variables = {{"PATH", "/usr/bin"}, {"HOME", "/home/an"}};
        p.add_file("/usr/bin/chromium");
        posix_open_app(p, app_address, "xdg-open");

        const std::string profile = "/home/an/.local/share/ZELVO Light/EdgeProfile";
        ASSERT_EQ(p.created.size(), 1u);
        EXPECT_EQ(p.created[0].path, profile);
        EXPECT_EQ(p.created[0].mode, 0700u);
        std::vector<std::string> expected = {"--app=http://127.0.0.1:38421/?v=21", "--user-data-dir=" + profile,
                                             "--no-first-run", "--disable-background-mode",
                                             "--disable-features=msEdgeSidebarV2"};
        if (root) expected.push_back("--no-sandbox");
        ASSERT_EQ(p.started.size(), 1u);
        EXPECT_EQ(p.started[0].program, "/usr/bin/chromium");
        EXPECT_EQ(p.started[0].args, expected);
    }
}

TEST(OpenAppPosix, WithoutBrowserTheOpenerAndNoFolder) {
    FakePlatform p;
    p.root = true;
    p.variables = {{"PATH", "/usr/bin"}, {"HOME", "/home/an"}};
    posix_open_app(p, app_address, "xdg-open");
    EXPECT_TRUE(p.created.empty());
    ASSERT_EQ(p.started.size(), 1u);
    EXPECT_EQ(p.started[0].program, "xdg-open");
    EXPECT_TRUE(p.started[0].search_path);
    EXPECT_EQ(p.started[0].args, (std::vector<std::string>{"http://127.0.0.1:38421/?v=21"}));
}

TEST(OpenAppPosix, TellsWhetherAWindowCanHaveComeUp) {
    struct Case {
        const char* what;
        bool browser;
        bool fail_start;
        std::map<std::string, std::string> session;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"browser in an X session", true, false, {{"DISPLAY", ":0"}}, true},
        {"opener in a Wayland session", false, false, {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {"browser from a terminal without a session", true, false, {}, false},
        {"empty session variables count as none", false, false, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, false},
        {"browser that cannot be started", true, true, {{"DISPLAY", ":0"}}, false},
        {"no opener on the path", false, true, {{"DISPLAY", ":0"}}, false},
    };
    for (const Case& c : cases) {
        FakePlatform p;
        p.variables = {{"PATH", "/usr/bin"}, {"HOME", "/home/an"}};
        p.variables.insert(c.session.begin(), c.session.end());
        if (c.browser) p.add_file("/usr/bin/chromium");
        p.fail_start = c.fail_start;
        EXPECT_EQ(posix_open_app(p, app_address, "xdg-open"), c.expected) << c.what;
        // Without a session the start is still tried: a display we do not know of may serve.
        EXPECT_EQ(p.started.size(), 1u) << c.what;
    }
}

TEST(OpenAppPosix, NoWindowLineNamesTheOriginOnOneLine) {
    EXPECT_EQ(no_window_line(app_address),
              "ZELVO Light draait op http://127.0.0.1:38421/ maar kon geen venster openen; "
              "open dat adres in je browser.\n");
}

}  // namespace
}  // namespace zelvo
