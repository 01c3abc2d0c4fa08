#include <algorithm>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform.h"

extern char** environ;

namespace zelvo {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

// One folder whose parent exists. One already there is fine, whatever made it;
// anything else of that name is an error.
std::error_code make_folder(const std::string& folder, mode_t mode) {
    if (::mkdir(folder.c_str(), mode) == 0) return {};
    if (errno != EEXIST) return last_error();
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return last_error();
    if (!S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::not_a_directory);
    return {};
}

std::error_code write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return last_error();
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::optional<std::string> read_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

// Spawn settings: the child starts with default signal handling and an empty
// mask, in a session of its own (so it outlives us), with the null device as its
// standard streams and none of our descriptors.
class SpawnSetup {
public:
    SpawnSetup() {
        ok_ = posix_spawn_file_actions_init(&actions_) == 0;
        if (!ok_) return;
        attr_ok_ = posix_spawnattr_init(&attr_) == 0;
        ok_ = attr_ok_ && add_null_streams() && set_attributes();
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        if (attr_ok_) posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool ok() const { return ok_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attr() const { return &attr_; }

private:
    bool add_null_streams() {
        return posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0) == 0 &&
               posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0) == 0 &&
               posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0) == 0
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
               && posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0
#endif
            ;
    }

    bool set_attributes() {
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#ifdef POSIX_SPAWN_SETSID
        flags |= POSIX_SPAWN_SETSID;
#endif
        return posix_spawnattr_setsigdefault(&attr_, &all) == 0 && posix_spawnattr_setsigmask(&attr_, &none) == 0 &&
               posix_spawnattr_setflags(&attr_, flags) == 0;
    }

    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attr_{};
    bool attr_ok_ = false;
    bool ok_ = false;
};

#ifdef __linux__
// The C library's tcp_info stops short of the kernel's; the kernel's goes on with
// these members (a stable interface since Linux 4.1).
struct TcpInfoWithAcked {
    tcp_info known;
    std::uint64_t pacing_rate;
    std::uint64_t max_pacing_rate;
    std::uint64_t bytes_acked;
};
static_assert(offsetof(TcpInfoWithAcked, bytes_acked) == 120, "the kernel's layout");
#endif

class PosixPlatform final : public Platform {
public:
    PosixPlatform() {
        // Browsers we start are never waited for; let the kernel reap them.
        signal(SIGCHLD, SIG_IGN);
    }

    std::optional<std::string> env(std::string_view name) const override {
        const char* value = std::getenv(std::string(name).c_str());
        if (!value || !*value) return std::nullopt;
        return std::string(value);
    }

    std::error_code path_status(const std::string& path, PathStatus& status) const override {
        status = {};
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) return {};
            return last_error();
        }
        if (S_ISDIR(info.st_mode)) {
            status.kind = PathKind::directory;
        } else {
            status.kind = PathKind::file;
            status.executable = (info.st_mode & 0111) != 0;
        }
        return {};
    }

    std::error_code create_folders(const std::string& path, unsigned mode) override {
        if (path.empty()) return std::make_error_code(std::errc::invalid_argument);
        return create_each_level(
            path, '/', [mode](const std::string& folder) { return make_folder(folder, static_cast<mode_t>(mode)); });
    }

    std::error_code start_process(const std::string& program, const std::vector<std::string>& args,
                                  bool search_path) override {
        SpawnSetup setup;
        if (!setup.ok()) return std::make_error_code(std::errc::resource_unavailable_try_again);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        int rc = search_path ? posix_spawnp(&pid, program.c_str(), setup.actions(), setup.attr(), argv.data(), environ)
                             : posix_spawn(&pid, program.c_str(), setup.actions(), setup.attr(), argv.data(), environ);
        return rc == 0 ? std::error_code{} : std::error_code{rc, std::system_category()};
    }

    // CLOCK_MONOTONIC: Linux leaves suspended time out of it (CLOCK_BOOTTIME would not).
    std::int64_t steady_milliseconds() const override {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    }

    bool runs_as_root() const override { return ::geteuid() == 0; }

    // The kernel's socket tables of our network namespace name each socket's owner.
    ListenerOwner listener_owner(std::uint16_t port) const override {
#ifdef __linux__
        std::optional<std::string> tcp = read_text("/proc/net/tcp");
        if (!tcp) return ListenerOwner::unknown;
        std::vector<std::uint32_t> owners = loopback_listener_uids(*tcp, port);
        if (std::optional<std::string> tcp6 = read_text("/proc/net/tcp6")) {  // absent without IPv6
            std::vector<std::uint32_t> more = loopback_listener_uids(*tcp6, port);
            owners.insert(owners.end(), more.begin(), more.end());
        }
        if (owners.empty()) return ListenerOwner::unknown;
        const auto us = static_cast<std::uint32_t>(::geteuid());
        return std::all_of(owners.begin(), owners.end(), [us](std::uint32_t uid) { return uid == us; })
                   ? ListenerOwner::ours
                   : ListenerOwner::stranger;
#else
        (void)port;
        return ListenerOwner::unknown;
#endif
    }

    std::error_code random_bytes(std::span<unsigned char> bytes) override {
        // getentropy gives at most 256 bytes a call.
        for (std::size_t at = 0; at < bytes.size(); at += 256) {
            if (::getentropy(bytes.data() + at, std::min<std::size_t>(256, bytes.size() - at)) != 0) {
                return last_error();
            }
        }
        return {};
    }

    // Written under a name of its own first and then linked in place, so that a
    // reader never sees half a file and two starts at once cannot both make one.
    std::error_code create_private_file(const std::string& path, std::string_view bytes) override {
        const std::string draft = path + ".new-" + std::to_string(::getpid());
        const int fd = ::open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return last_error();
        std::error_code error = write_all(fd, bytes);
        if (!error && ::fsync(fd) != 0) error = last_error();
        if (::close(fd) != 0 && !error) error = last_error();
        if (!error && ::link(draft.c_str(), path.c_str()) != 0) error = last_error();
        ::unlink(draft.c_str());
        return error;
    }

    std::error_code read_private_file(const std::string& path, std::string& bytes) const override {
        bytes.clear();
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return last_error();
        std::error_code error;
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            error = last_error();
        } else if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
            error = std::make_error_code(std::errc::permission_denied);  // not ours alone: not our secret
        } else {
            char chunk[4096];
            ssize_t n;
            while ((n = ::read(fd, chunk, sizeof chunk)) > 0 && bytes.size() < (1 << 16)) bytes.append(chunk, n);
            if (n < 0) error = last_error();
        }
        ::close(fd);
        return error;
    }

    void tell_user(std::string_view message) override {
        std::string line(message);
        line += '\n';
        (void)write_all(STDERR_FILENO, line);
    }

    std::error_code prepare_listener(NativeSocket listener) override {
        int on = 1;
        if (::setsockopt(static_cast<int>(listener), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
            return last_error();
        }
        return {};
    }

    void keep_from_children(NativeSocket socket) override {
        const int fd = static_cast<int>(socket);
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }

    std::uint64_t bytes_acknowledged(NativeSocket socket) const override {
#ifdef __linux__
        TcpInfoWithAcked info{};
        socklen_t size = sizeof info;
        if (::getsockopt(static_cast<int>(socket), IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
            size >= offsetof(TcpInfoWithAcked, bytes_acked) + sizeof info.bytes_acked) {
            return info.bytes_acked;
        }
#else
        (void)socket;
#endif
        return 0;
    }

    void return_free_memory() override {
#if defined(__GLIBC__)
        ::malloc_trim(0);
#endif
    }

    std::optional<std::uint64_t> raise_descriptor_limit() override {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
        if (limit.rlim_cur < limit.rlim_max) {
            rlimit raised = limit;
            raised.rlim_cur = limit.rlim_max;
            if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
        }
        if (limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
        return static_cast<std::uint64_t>(limit.rlim_cur);
    }
};

}  // namespace

Platform& real_platform() {
    static PosixPlatform platform;
    return platform;
}

}  // namespace zelvo
