// Win32 implementation of the platform interface. Text is UTF-8 inside the launcher and
// UTF-16 at every Win32 call, so folders such as C:\Users\Zoë work; only wide (W) calls
// are used.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which they build on.
#include <bcrypt.h>
#include <iphlpapi.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform.h"
#include "win_cmdline.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace zelvo {
namespace {

std::error_code last_error() { return std::error_code(static_cast<int>(GetLastError()), std::system_category()); }

std::error_code win32_error(DWORD code) { return std::error_code(static_cast<int>(code), std::system_category()); }

// Invalid UTF-8 is refused rather than silently replaced: a replaced character would
// name another file.
bool to_wide(std::string_view text, std::wstring& out) {
    out.clear();
    if (text.empty()) return true;
    const int size =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) return false;
    out.resize(static_cast<std::size_t>(size));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(),
                               size) == size;
}

// Unpaired surrogates are refused for the same reason.
std::optional<std::string> to_utf8(std::wstring_view text) {
    if (text.empty()) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::nullopt;
    std::string out(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), size,
                            nullptr, nullptr) != size) {
        return std::nullopt;
    }
    return out;
}

// Unset and empty alike give nullopt; a value that changes between the two calls is
// read again.
std::optional<std::wstring> wide_env(const std::wstring& name) {
    std::wstring value(256, L'\0');
    for (;;) {
        const DWORD n = GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) return std::nullopt;
        if (n < value.size()) {
            value.resize(n);
            return value;
        }
        value.resize(n);  // n is the size needed, terminator included
    }
}

bool is_missing_error(DWORD code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME ||
           code == ERROR_BAD_NETPATH || code == ERROR_BAD_NET_NAME || code == ERROR_INVALID_DRIVE;
}

bool is_directory(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The processes listening on the port where a connection to 127.0.0.1 can land: bound
// to 127.0.0.1 or to any address, over IPv4 or dual-stack IPv6. False when a table
// cannot be read.
template <typename Table, typename Row>
bool listener_pids(ULONG family, std::uint16_t port, std::vector<DWORD>& pids, bool (*reaches)(const Row&)) {
    ULONG size = 0;
    std::vector<unsigned char> buffer;
    DWORD rc = ERROR_INSUFFICIENT_BUFFER;
    for (int attempt = 0; attempt < 4 && rc == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
        buffer.resize(size ? size : sizeof(Table));
        size = static_cast<ULONG>(buffer.size());
        rc = GetExtendedTcpTable(buffer.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_LISTENER, 0);
    }
    if (rc != NO_ERROR) return false;
    const auto* table = reinterpret_cast<const Table*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const Row& row = table->table[i];
        if (ntohs(static_cast<u_short>(row.dwLocalPort)) == port && reaches(row)) pids.push_back(row.dwOwningPid);
    }
    return true;
}

bool ipv4_row_reaches_loopback(const MIB_TCPROW_OWNER_PID& row) {
    return row.dwLocalAddr == htonl(INADDR_LOOPBACK) || row.dwLocalAddr == htonl(INADDR_ANY);
}

bool ipv6_row_reaches_loopback(const MIB_TCP6ROW_OWNER_PID& row) {
    static const unsigned char any[16] = {};
    static const unsigned char mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};
    return std::memcmp(row.ucLocalAddr, any, 16) == 0 || std::memcmp(row.ucLocalAddr, mapped, 16) == 0;
}

struct Handle {
    HANDLE h = nullptr;
    ~Handle() {
        if (h) CloseHandle(h);
    }
};

// A security descriptor whose access list grants this user everything and nobody
// else anything, inheriting nothing from the folder.
class UserOnlyAccess {
public:
    UserOnlyAccess() {
        Handle token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token.h)) return;
        DWORD size = 0;
        GetTokenInformation(token.h, TokenUser, nullptr, 0, &size);
        if (size == 0) return;
        user_.resize(size);
        if (!GetTokenInformation(token.h, TokenUser, user_.data(), size, &size)) return;
        PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
        acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
        auto* acl = reinterpret_cast<PACL>(acl_.data());
        ok_ = InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
              AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) &&
              InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
              SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
              SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    }
    bool ok() const { return ok_; }
    PSECURITY_DESCRIPTOR descriptor() { return &descriptor_; }

private:
    std::vector<unsigned char> user_;
    std::vector<unsigned char> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    bool ok_ = false;
};

// The user's SID and the executable's full path of a process; false when either
// cannot be read (another user's process normally refuses the token).
bool process_identity(HANDLE process, std::vector<unsigned char>& user, std::wstring& image) {
    Handle token;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token.h)) return false;
    DWORD size = 0;
    GetTokenInformation(token.h, TokenUser, nullptr, 0, &size);
    if (size == 0) return false;
    user.resize(size);
    if (!GetTokenInformation(token.h, TokenUser, user.data(), size, &size)) return false;
    image.assign(32768, L'\0');
    DWORD length = static_cast<DWORD>(image.size());
    if (!QueryFullProcessImageNameW(process, 0, image.data(), &length)) return false;
    image.resize(length);
    return true;
}

bool same_user(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    return EqualSid(reinterpret_cast<const TOKEN_USER*>(a.data())->User.Sid,
                    reinterpret_cast<const TOKEN_USER*>(b.data())->User.Sid);
}

bool same_path(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

class Win32Platform final : public Platform {
public:
    std::optional<std::string> env(std::string_view name) const override {
        std::wstring wide_name;
        if (name.empty() || !to_wide(name, wide_name)) return std::nullopt;
        auto value = wide_env(wide_name);
        if (!value) return std::nullopt;
        auto text = to_utf8(*value);
        if (!text || text->empty()) return std::nullopt;
        return text;
    }

    std::error_code path_status(const std::string& path, PathStatus& status) const override {
        status = PathStatus{};
        std::wstring wide_path;
        if (!to_wide(path, wide_path)) return win32_error(ERROR_NO_UNICODE_TRANSLATION);
        if (wide_path.empty()) return {};
        const DWORD attributes = GetFileAttributesW(wide_path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD code = GetLastError();
            return is_missing_error(code) ? std::error_code() : win32_error(code);
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            status.kind = PathKind::directory;
        } else {
            status.kind = PathKind::file;
            status.executable = true;
        }
        return {};
    }

    // Windows folders have no permission bits; the folder inherits the parent's ACL,
    // which under the user's profile admits only the user, the system and administrators.
    std::error_code create_folders(const std::string& path, unsigned /*mode*/) override {
        std::wstring wide_path;
        if (!to_wide(path, wide_path)) return win32_error(ERROR_NO_UNICODE_TRANSLATION);
        if (wide_path.empty()) return win32_error(ERROR_INVALID_NAME);
        // Converted whole first, so that a path that cannot be made makes no level of it.
        return create_each_level(path, '\\', [](const std::string& folder) {
            std::wstring wide_folder;
            if (!to_wide(folder, wide_folder)) return win32_error(ERROR_NO_UNICODE_TRANSLATION);
            return create_one_folder(wide_folder);
        });
    }

    std::error_code start_process(const std::string& program, const std::vector<std::string>& args,
                                  bool search_path) override {
        std::wstring executable;
        if (!to_wide(program, executable) || executable.empty()) {
            return win32_error(ERROR_INVALID_NAME);
        }
        if (search_path) {
            if (auto error = find_on_path(executable)) return error;
        }
        auto executable_utf8 = to_utf8(executable);
        std::wstring command_line;
        if (!executable_utf8 || !to_wide(windows_command_line(*executable_utf8, args), command_line)) {
            return win32_error(ERROR_NO_UNICODE_TRANSLATION);
        }
        return create_detached_process(executable, command_line);
    }

    // The unbiased interrupt time leaves out the time spent in sleep and hibernation.
    std::int64_t steady_milliseconds() const override {
        ULONGLONG ticks = 0;  // 100 ns
        QueryUnbiasedInterruptTime(&ticks);
        return static_cast<std::int64_t>(ticks / 10000);
    }

    bool runs_as_root() const override { return false; }

    ListenerOwner listener_owner(std::uint16_t port) const override {
        std::vector<DWORD> pids;
        if (!listener_pids<MIB_TCPTABLE_OWNER_PID, MIB_TCPROW_OWNER_PID>(AF_INET, port, pids,
                                                                         ipv4_row_reaches_loopback)) {
            return ListenerOwner::unknown;
        }
        // A system without IPv6 has no such table; its IPv4 one is then the whole answer.
        (void)listener_pids<MIB_TCP6TABLE_OWNER_PID, MIB_TCP6ROW_OWNER_PID>(AF_INET6, port, pids,
                                                                            ipv6_row_reaches_loopback);
        // Process 0 owns no socket on Windows; Wine names it for every one.
        if (pids.empty() || std::find(pids.begin(), pids.end(), 0) != pids.end()) return ListenerOwner::unknown;
        std::vector<unsigned char> our_user;
        std::wstring our_image;
        if (!process_identity(GetCurrentProcess(), our_user, our_image)) return ListenerOwner::unknown;
        for (DWORD pid : pids) {
            Handle process;
            process.h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
            std::vector<unsigned char> user;
            std::wstring image;
            // Another user's process normally refuses the look-up.
            if (!process.h || !process_identity(process.h, user, image)) return ListenerOwner::stranger;
            if (!same_user(user, our_user) || !same_path(image, our_image)) return ListenerOwner::stranger;
        }
        return ListenerOwner::ours;
    }

    std::error_code random_bytes(std::span<unsigned char> bytes) override {
        const NTSTATUS status =
            BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        return status == 0 ? std::error_code{} : win32_error(ERROR_GEN_FAILURE);
    }

    // Written under a name of its own first and then moved in place without
    // replacing, so that a reader never sees half a file and two starts at once
    // cannot both make one.
    std::error_code create_private_file(const std::string& path, std::string_view bytes) override {
        std::wstring final_path;
        if (!to_wide(path, final_path) || final_path.empty()) return win32_error(ERROR_INVALID_NAME);
        const std::wstring draft = final_path + L".new-" + std::to_wstring(GetCurrentProcessId());
        UserOnlyAccess access;
        if (!access.ok()) return last_error();
        SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), access.descriptor(), FALSE};
        HANDLE file =
            CreateFileW(draft.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return last_error();
        DWORD written = 0;
        std::error_code error;
        if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written != bytes.size() || !FlushFileBuffers(file)) {
            error = last_error();
        }
        CloseHandle(file);
        if (!error && !MoveFileExW(draft.c_str(), final_path.c_str(), MOVEFILE_WRITE_THROUGH)) {
            const DWORD code = GetLastError();
            error = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS
                        ? std::make_error_code(std::errc::file_exists)
                        : win32_error(code);
        }
        DeleteFileW(draft.c_str());
        return error;
    }

    std::error_code read_private_file(const std::string& path, std::string& bytes) const override {
        bytes.clear();
        std::wstring wide_path;
        if (!to_wide(path, wide_path)) return win32_error(ERROR_NO_UNICODE_TRANSLATION);
        HANDLE file = CreateFileW(wide_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return last_error();
        char chunk[4096];
        DWORD n = 0;
        std::error_code error;
        while (bytes.size() < (1 << 16)) {
            if (!ReadFile(file, chunk, sizeof chunk, &n, nullptr)) {
                error = last_error();
                break;
            }
            if (n == 0) break;
            bytes.append(chunk, n);
        }
        CloseHandle(file);
        return error;
    }

    void tell_user(std::string_view message) override {
        std::wstring text;
        if (!to_wide(message, text)) return;
        MessageBoxW(nullptr, text.c_str(), L"ZELVO Light", MB_OK | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST);
    }

    // Without the option another program may bind the same address over ours with
    // SO_REUSEADDR and take the page's connections. Where the stack lacks it the port
    // is still ours alone by the ordinary rule, so a refusal is no error. No reuse
    // option is set: the bind then fails while any other socket holds the address.
    std::error_code prepare_listener(NativeSocket listener) override {
        BOOL on = TRUE;
        (void)setsockopt(static_cast<SOCKET>(listener), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                         reinterpret_cast<const char*>(&on), sizeof on);
        return {};
    }

    void keep_from_children(NativeSocket) override {}

    std::uint64_t bytes_acknowledged(NativeSocket) const override { return 0; }

    void return_free_memory() override {}

    // Sockets are handles here, without a small per-process limit.
    std::optional<std::uint64_t> raise_descriptor_limit() override { return std::nullopt; }

private:
    static std::error_code create_one_folder(const std::wstring& folder) {
        if (is_directory(folder)) return {};
        if (CreateDirectoryW(folder.c_str(), nullptr)) return {};
        const DWORD code = GetLastError();
        // Another process may have made it meanwhile; a file of that name is an error.
        if (code == ERROR_ALREADY_EXISTS && is_directory(folder)) return {};
        return win32_error(code);
    }

    // Only the folders of PATH: not the launcher's own folder nor the current folder,
    // where a planted program of the same name could be waiting.
    static std::error_code find_on_path(std::wstring& executable) {
        auto path = wide_env(L"PATH");
        if (!path) return win32_error(ERROR_FILE_NOT_FOUND);
        std::wstring found(MAX_PATH, L'\0');
        for (;;) {
            const DWORD n = SearchPathW(path->c_str(), executable.c_str(), L".exe", static_cast<DWORD>(found.size()),
                                        found.data(), nullptr);
            if (n == 0) return last_error();
            if (n < found.size()) {
                found.resize(n);
                executable = std::move(found);
                return {};
            }
            found.resize(n);
        }
    }

    struct HandleCloser {
        void operator()(HANDLE handle) const { CloseHandle(handle); }
    };
    using UniqueHandle = std::unique_ptr<void, HandleCloser>;

    struct AttributeListDeleter {
        void operator()(LPPROC_THREAD_ATTRIBUTE_LIST list) const { DeleteProcThreadAttributeList(list); }
    };

    static UniqueHandle open_null_device() {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return UniqueHandle(nul == INVALID_HANDLE_VALUE ? nullptr : nul);
    }

    // The child inherits the null device and nothing else: sockets are inheritable by
    // default on Windows, and a browser that inherited the listening socket would keep
    // the port held long after the launcher has ended.
    static std::error_code create_detached_process(const std::wstring& executable, std::wstring command_line) {
        UniqueHandle nul = open_null_device();
        if (!nul) return last_error();
        HANDLE inherited = nul.get();

        SIZE_T list_size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
        std::vector<unsigned char> list_storage(list_size);
        auto raw_list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
        if (!InitializeProcThreadAttributeList(raw_list, 1, 0, &list_size)) return last_error();
        std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, AttributeListDeleter> list(raw_list);
        if (!UpdateProcThreadAttribute(list.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &inherited, sizeof(inherited),
                                       nullptr, nullptr)) {
            return last_error();
        }

        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof(startup);
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = inherited;
        startup.StartupInfo.hStdOutput = inherited;
        startup.StartupInfo.hStdError = inherited;
        startup.lpAttributeList = list.get();

        PROCESS_INFORMATION process{};
        if (!CreateProcessW(executable.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                            CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo,
                            &process)) {
            return last_error();
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return {};
    }
};

}  // namespace

Platform& real_platform() {
    static Win32Platform platform;
    return platform;
}

}  // namespace zelvo
