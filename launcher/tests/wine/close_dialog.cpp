// Test helper: waits for the launcher's message dialog (a top-level window titled
// "ZELVO Light" of the dialog class), writes its text to standard output in
// UTF-8 and presses its button. Exit code 0 when it found one, 1 when none came
// within the seconds given as the only argument.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// The message text of a message box is its static control of this id.
constexpr int message_text_id = 0xFFFF;

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const ULONGLONG limit_ms = (argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 30) * 1000ULL;
    const ULONGLONG start = GetTickCount64();
    HWND dialog = nullptr;
    while (!(dialog = FindWindowW(L"#32770", L"ZELVO Light"))) {
        if (GetTickCount64() - start > limit_ms) return 1;
        Sleep(50);
    }
    wchar_t text[4096] = {};
    GetDlgItemTextW(dialog, message_text_id, text, 4096);
    const std::string out = utf8(text) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), DWORD(out.size()), &written, nullptr);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
    return 0;
}
