// Test child: records the arguments that Windows splits from its command line, and what
// its standard handles are, so the process tests can see exactly what a child receives.
// Output: UTF-8 entries, each ended by a NUL byte, written to the file named by
// ZELVO_ECHO_OUT (through a temporary name, so a reader never sees half a file).
// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? std::size_t(n - 1) : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring env(const wchar_t* name) {
    wchar_t buffer[4096];
    const DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
    return n > 0 && n < 4096 ? std::wstring(buffer, n) : std::wstring();
}

char handleKind(DWORD which) {
    HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return '-';
    switch (GetFileType(h)) {
        case FILE_TYPE_CHAR:
            return 'c';
        case FILE_TYPE_DISK:
            return 'd';
        case FILE_TYPE_PIPE:
            return 'p';
        default:
            return '?';
    }
}

}  // namespace

int wmain() {
    std::string out = "std:";
    out += handleKind(STD_INPUT_HANDLE);
    out += handleKind(STD_OUTPUT_HANDLE);
    out += handleKind(STD_ERROR_HANDLE);
    out += '\0';

    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv && i < argc; ++i) {
        out += utf8(argv[i]);
        out += '\0';
    }
    if (argv) LocalFree(argv);

    const std::wstring target = env(L"ZELVO_ECHO_OUT");
    if (target.empty()) return 2;
    const std::wstring temporary = target + L".part";
    HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    WriteFile(file, out.data(), DWORD(out.size()), &written, nullptr);
    CloseHandle(file);
    MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);

    const std::wstring sleepMs = env(L"ZELVO_ECHO_SLEEP_MS");
    if (!sleepMs.empty()) Sleep(DWORD(_wtoi(sleepMs.c_str())));
    return 0;
}
