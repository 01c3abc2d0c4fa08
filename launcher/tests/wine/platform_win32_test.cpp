// The Win32 platform layer against the real Windows API (run under Wine on Linux).
#include "platform.h"

#include <gtest/gtest.h>

// winsock2.h before windows.h, or windows.h brings in the older winsock.h.
#include <winsock2.h>

#include <windows.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// The ë takes two bytes in UTF-8 but one UTF-16 unit, so a path holding this name comes out wrong
// if the bytes are read in another code page.
const std::string kZoe = "Zo\xc3\xab";  // "Zoë" in UTF-8

// The first call, given no buffer, only returns the size in wide characters; the second fills the
// string. Passing the length keeps a terminating null out of the count: the 4 bytes of kZoe give 3
// units. Empty text returns early because the API rejects a length of zero.
std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

// Reverse of widen, with the same two calls: 3 units of kZoe give 4 bytes. The last two arguments
// must stay null, as Windows refuses them for CP_UTF8.
std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Passing a null module asks for the running test program; the process tests expect the echo
// helper beside it.
std::wstring ownFolder() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(std::wstring(path, n)).parent_path().wstring();
}

// A fresh folder whose name holds a blank and a non-ASCII letter, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The process id separates parallel runs and the counter separates folders within one run.
        path_ = fs::path(temp) / widen("zelvo test " + kZoe + " " + std::to_string(GetCurrentProcessId()) + "-" +
                                       std::to_string(counter_++));
        // Process ids get reused, so a folder left by an earlier run may bear this name; tests
        // rely on starting empty.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        // The overload taking an error code does not throw for file system errors; an exception
        // leaving a destructor would end the whole test run.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string utf8() const { return narrow(path_.wstring()); }
    fs::path path() const { return path_; }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

// Restores one environment variable at the end of a scope, so that a test's changes don't reach
// later tests. Only the name's pointer is kept, so the name must outlive the guard; the string
// literals used here do.
class EnvGuard {
public:
    explicit EnvGuard(const wchar_t* name) : name_(name) {
        wchar_t buffer[32767];
        const DWORD n = GetEnvironmentVariableW(name, buffer, 32767);
        if (n > 0) saved_ = std::wstring(buffer, n);
        had_ = n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    }
    // A null value deletes the variable, which differs from setting it to an empty string.
    ~EnvGuard() { SetEnvironmentVariableW(name_, had_ ? saved_.c_str() : nullptr); }

private:
    const wchar_t* name_;
    std::wstring saved_;
    bool had_ = false;
};

TEST(Win32Platform, EnvironmentTreatsUnsetAndEmptyAlikeAndKeepsUnicode) {
    EnvGuard guard(L"ZELVO_TEST_VAR");
    const std::string localAppData = "C:\\Users\\" + kZoe + "\\AppData\\Local";
    const std::string longValue(3000, 'x');  // longer than any first guess of a buffer
    struct Case {
        const char* name;
        const wchar_t* value;  // nullptr: unset
        std::optional<std::string> expected;
    };
    // The cases hold bare pointers into these two strings, so both must live until the loop ends.
    const std::wstring wideLocal = widen(localAppData);
    const std::wstring wideLong = widen(longValue);
    const Case cases[] = {
        {"unset", nullptr, std::nullopt},
        {"empty", L"", std::nullopt},
        {"non-ASCII folder", wideLocal.c_str(), localAppData},
        {"long value", wideLong.c_str(), longValue},
    };
    for (const auto& c : cases) {
        SetEnvironmentVariableW(L"ZELVO_TEST_VAR", c.value);
        EXPECT_EQ(real_platform().env("ZELVO_TEST_VAR"), c.expected) << c.name;
    }
}

TEST(Win32Platform, PathStatusTellsFilesFoldersAndMissingApart) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / L"msedge.exe";
    std::ofstream(file) << "x";
    // A folder with an .exe name shows that the extension alone must not make a path count as
    // executable.
    fs::create_directories(scratch.path() / L"map.exe");

    struct Case {
        const char* name;
        std::string path;
        PathKind kind;
    };
    const Case cases[] = {
        {"file", narrow(file.wstring()), PathKind::file},
        {"folder", narrow((scratch.path() / L"map.exe").wstring()), PathKind::directory},
        {"missing", scratch.utf8() + "\\nothing.exe", PathKind::missing},
        {"missing parent", scratch.utf8() + "\\no\\such\\file.exe", PathKind::missing},
        {"forward slashes", scratch.utf8() + "/msedge.exe", PathKind::file},
    };
    for (const auto& c : cases) {
        PathStatus status;
        // A missing path is an answer, not an error: the call must succeed and report it through
        // the kind.
        EXPECT_FALSE(real_platform().path_status(c.path, status)) << c.name;
        EXPECT_EQ(status.kind, c.kind) << c.name;
        EXPECT_EQ(status.executable, c.kind == PathKind::file) << c.name;
    }
}

TEST(Win32Platform, CreatesEveryMissingParentOfAUnicodePath) {
    ScratchFolder scratch;
    const std::string profile = scratch.utf8() + "\\AppData\\Local\\ZELVO Light\\EdgeProfile";
    // The result is true on failure, so a false value here means the folders were made.
    ASSERT_FALSE(real_platform().create_folders(profile, 0700));
    EXPECT_TRUE(fs::is_directory(widen(profile)));

    // Existing folders are fine, and a trailing or doubled separator changes nothing.
    std::ofstream(fs::path(widen(profile + "\\keep.txt"))) << "kept";
    EXPECT_FALSE(real_platform().create_folders(profile, 0700));
    EXPECT_FALSE(real_platform().create_folders(profile + "\\", 0700));
    EXPECT_FALSE(real_platform().create_folders(scratch.utf8() + "\\a//b\\\\c", 0700));
    EXPECT_TRUE(fs::is_directory(scratch.path() / L"a" / L"b" / L"c"));
    EXPECT_TRUE(fs::exists(widen(profile + "\\keep.txt")));
}

// The relative form is the data folder when neither LOCALAPPDATA nor USERPROFILE is set.
TEST(Win32Platform, CreatesRelativeAndLongFormPaths) {
    ScratchFolder scratch;
    wchar_t saved[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryW(scratch.path().c_str()));
    // The result is kept and checked only after the old directory is restored: the current
    // directory belongs to the whole process, and Windows won't remove a folder that is still in
    // use as one.
    const auto relative = real_platform().create_folders("ZELVO Light\\EdgeProfile", 0700);
    SetCurrentDirectoryW(saved);
    EXPECT_FALSE(relative);
    EXPECT_TRUE(fs::is_directory(scratch.path() / L"ZELVO Light" / L"EdgeProfile"));

    const std::string longForm = "\\\\?\\" + scratch.utf8() + "\\long\\form";
    EXPECT_FALSE(real_platform().create_folders(longForm, 0700));
    EXPECT_TRUE(fs::is_directory(scratch.path() / L"long" / L"form"));
}

TEST(Win32Platform, FolderCreationFailsWhereAFileIsInTheWay) {
    ScratchFolder scratch;
    std::ofstream(scratch.path() / L"ZELVO Light") << "not a folder";
    // Here the file is the last part of the path, below it is a parent. "Already exists" may count
    // as success only for a folder.
    EXPECT_TRUE(real_platform().create_folders(scratch.utf8() + "\\ZELVO Light", 0700));
    EXPECT_TRUE(real_platform().create_folders(scratch.utf8() + "\\ZELVO Light\\EdgeProfile", 0700));
}

TEST(Win32Platform, SteadyClockMovesOnInMilliseconds) {
    const std::int64_t before = real_platform().steady_milliseconds();
    const ULONGLONG ticks_before = GetTickCount64();
    while (GetTickCount64() < ticks_before + 50) Sleep(10);
    const std::int64_t after = real_platform().steady_milliseconds();
    // The tick count moves in coarse steps, so 10 of the 50 milliseconds are left as slack. A
    // clock in seconds would fail this bound, one in nanoseconds the next.
    EXPECT_GE(after - before, 40);
    EXPECT_LT(after - before, 60'000);
}

// What the echo child wrote: its standard-handle kinds, then its arguments.
std::vector<std::string> waitForEcho(const fs::path& file) {
    // Gives up after 200 waits of 50 ms, about ten seconds; the result is then empty, which
    // callers check before indexing.
    for (int i = 0; i < 200 && !fs::exists(file); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream in(file, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> entries;
    std::size_t start = 0;
    // A null ends each entry, so empty arguments survive: "a\0\0b\0" gives "a", "" and "b". Bytes
    // after the last null are dropped.
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\0') {
            entries.push_back(data.substr(start, i - start));
            start = i + 1;
        }
    }
    return entries;
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        echoOut_ = scratch_.path() / L"echo.out";
        // Set in this process because the child finds its output file through the environment it
        // inherits.
        SetEnvironmentVariableW(L"ZELVO_ECHO_OUT", echoOut_.c_str());
        SetEnvironmentVariableW(L"ZELVO_ECHO_SLEEP_MS", nullptr);
    }
    std::string echoPath() const { return narrow(ownFolder() + L"\\zelvo_echo_args.exe"); }

    ScratchFolder scratch_;
    fs::path echoOut_;
    // Members are built before SetUp runs, so the guards save the values from before the test.
    // They are also destroyed first, ahead of the scratch folder.
    EnvGuard echoGuard_{L"ZELVO_ECHO_OUT"};
    EnvGuard sleepGuard_{L"ZELVO_ECHO_SLEEP_MS"};
};

TEST_F(ProcessTest, ChildGetsEachArgumentWholeAndNullStandardHandles) {
    // Windows hands a child one command line, so each argument must be quoted to be split back
    // unchanged. The hard cases are blanks, an empty argument, a backslash just before the closing
    // quote, and quotes inside the text.
    const std::vector<std::string> args = {
        "--app=http://127.0.0.1:38421/?v=21",
        "--user-data-dir=C:\\Users\\" + kZoe + "\\AppData\\Local\\ZELVO Light\\EdgeProfile",
        "--no-first-run",
        "",
        "C:\\trailing backslash\\",
        "say \"hi\"",
    };
    ASSERT_FALSE(real_platform().start_process(echoPath(), args, false));
    const auto echoed = waitForEcho(echoOut_);
    ASSERT_FALSE(echoed.empty()) << "the child did not run";
    EXPECT_EQ(echoed[0], "std:ccc");  // the null device is a character device
    EXPECT_EQ(std::vector<std::string>(echoed.begin() + 1, echoed.end()), args);
}

TEST_F(ProcessTest, ProgramNameIsLookedUpOnPath) {
    EnvGuard pathGuard(L"PATH");
    // The first entry doesn't exist, so the search must carry on to the second.
    const std::wstring path = L"C:\\nowhere;" + ownFolder();
    SetEnvironmentVariableW(L"PATH", path.c_str());
    ASSERT_FALSE(real_platform().start_process("zelvo_echo_args", {"url.dll,FileProtocolHandler", "http://x/"}, true));
    const auto echoed = waitForEcho(echoOut_);
    // The handle entry plus two arguments.
    ASSERT_EQ(echoed.size(), 3u);
    EXPECT_EQ(echoed[1], "url.dll,FileProtocolHandler");

    // The helper still lies beside the test program, so this fails as expected only if the lookup
    // keeps to PATH and doesn't try the program's own folder.
    SetEnvironmentVariableW(L"PATH", L"C:\\nowhere");
    EXPECT_TRUE(real_platform().start_process("zelvo_echo_args", {}, true));
}

TEST_F(ProcessTest, MissingExecutableIsAnError) {
    EXPECT_TRUE(real_platform().start_process(scratch_.utf8() + "\\msedge.exe", {}, false));
    EXPECT_TRUE(real_platform().start_process("", {}, false));
}

// A browser outlives the launcher: had it inherited the listening socket, the port would
// stay taken after the launcher ended, and the next start would find no one answering.
TEST_F(ProcessTest, ChildInheritsNoSocket) {
    WSADATA wsa;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    SOCKET listener = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    ASSERT_NE(listener, INVALID_SOCKET);
    // Marked inheritable on purpose: the child would receive the socket if it were started with
    // handle inheritance open to all.
    ASSERT_TRUE(SetHandleInformation(reinterpret_cast<HANDLE>(listener), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    int length = sizeof(address);
    // Port 0 let the system choose; this writes the chosen port into the address, which the second
    // bind reuses.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    SetEnvironmentVariableW(L"ZELVO_ECHO_SLEEP_MS", L"3000");
    ASSERT_FALSE(real_platform().start_process(echoPath(), {}, false));
    // The child must be known to have started before the listener closes, or the second bind would
    // prove nothing.
    ASSERT_FALSE(waitForEcho(echoOut_).empty()) << "the child did not run";
    closesocket(listener);

    // The child still runs; the port must be free again.
    SOCKET again = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    EXPECT_EQ(bind(again, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0)
        << "the port is still held by the child";
    closesocket(again);
    WSACleanup();
}

}  // namespace
}  // namespace zelvo
