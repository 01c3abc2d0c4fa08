// The operating-system services the launcher needs, behind one small interface so
// that the rules built on them (data folder, browser choice) run against a fake in
// tests. One real implementation per OS: platform_posix.cpp, platform_win32.cpp.
// Nothing here throws; failures come back as values.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zelvo {

enum class PathKind { missing, file, directory };

// A socket as the system names it: a descriptor on POSIX, a SOCKET handle on Windows.
using NativeSocket = std::intptr_t;

// Who holds a listening socket, as far as the system tells.
enum class ListenerOwner { ours, stranger, unknown };

struct PathStatus {
    PathKind kind = PathKind::missing;
    // POSIX: some execute bit is set. Win32: true for every regular file.
    bool executable = false;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Unset and empty count alike: both give nullopt.
    virtual std::optional<std::string> env(std::string_view name) const = 0;

    // A missing path is not an error (kind == missing); any other failure of the
    // query is returned as an error code.
    virtual std::error_code path_status(const std::string& path, PathStatus& status) const = 0;

    // Creates the folder and every missing parent with the given permission bits
    // (ignored where the file system has none). An existing folder is left as is.
    // Each platform makes one folder at a time and leaves the walk over the
    // parents to create_each_level.
    virtual std::error_code create_folders(const std::string& path, unsigned mode) = 0;

    // Starts a process and returns without waiting for it; its standard input and
    // outputs go to the null device and it inherits none of the launcher's sockets.
    // With search_path the program name is looked up on the executable search path.
    // Each element of args reaches the child as exactly one argument.
    virtual std::error_code start_process(const std::string& program, const std::vector<std::string>& args,
                                          bool search_path) = 0;

    // Milliseconds on a clock that only moves forward, at the pace of real time while
    // the computer runs: setting the wall clock does not move it, and a suspended
    // computer's sleep does not count.
    virtual std::int64_t steady_milliseconds() const = 0;

    // POSIX: geteuid() == 0. Win32: always false.
    virtual bool runs_as_root() const = 0;

    // The owner of the listening sockets that a connection to 127.0.0.1:port can
    // reach. ours: there is one and each belongs to this user (POSIX: its owner uid
    // is our effective uid; Win32: its process runs as our user from our executable
    // path). stranger: one belongs to someone else. unknown: the system does not say
    // (Wine names process 0 for every socket) or the look-up failed.
    virtual ListenerOwner listener_owner(std::uint16_t port) const = 0;

    // Fills bytes from the system's source of secure randomness.
    virtual std::error_code random_bytes(std::span<unsigned char> bytes) = 0;

    // Makes a new file that only this user may read and write (POSIX: mode 0600;
    // Win32: an access list naming the user alone), whole or not at all: errc::file_exists
    // when there is one of that name already, which is never replaced.
    virtual std::error_code create_private_file(const std::string& path, std::string_view bytes) = 0;

    // Reads a file made by create_private_file. POSIX: an error unless it is a regular
    // file of ours that nobody else may read or write.
    virtual std::error_code read_private_file(const std::string& path, std::string& bytes) const = 0;

    // Something the user must know: POSIX, a line on standard error; Win32, a dialog.
    virtual void tell_user(std::string_view message) = 0;

    // What the HTTP service asks of the system for its sockets and memory.

    // Before the listener is bound. POSIX: lets the port be bound over connections of
    // an earlier run still in TIME_WAIT (never beside a live listener), so that a
    // restart right after an idle stop does not fail. Win32: asks that nobody may bind
    // the address over ours, where the stack knows the option; never an error.
    virtual std::error_code prepare_listener(NativeSocket listener) = 0;

    // A browser started later must not inherit the socket: it would keep the port
    // after we are gone. Win32: nothing to do, start_process passes on no socket.
    virtual void keep_from_children(NativeSocket socket) = 0;

    // Bytes of ours that the peer has acknowledged so far, where the system tells
    // (Linux); 0 elsewhere.
    virtual std::uint64_t bytes_acknowledged(NativeSocket socket) const = 0;

    // Gives memory the process no longer uses back to the system, where the C
    // library can (glibc); nothing elsewhere.
    virtual void return_free_memory() = 0;

    // Raises the soft limit on open descriptors to the hard one and gives the limit
    // then in force; nullopt where there is no such limit or it is unlimited.
    virtual std::optional<std::uint64_t> raise_descriptor_limit() = 0;
};

// The implementation for the OS this binary was compiled for.
Platform& real_platform();

// From the text of a Linux /proc/net/tcp or /proc/net/tcp6 table: the owner uids of
// the listening sockets on the port that a connection to 127.0.0.1 can reach (bound
// to 127.0.0.1, to any address, or to the IPv4-mapped 127.0.0.1). Pure, for tests.
std::vector<std::uint32_t> loopback_listener_uids(std::string_view table, std::uint16_t port);

// The walk over a path's levels that every create_folders shares: make_folder is
// called for each level below the root, from the top down, and the walk stops at
// the first error. A level that exists already must give no error. Levels are
// joined with the separator. Windows rules come with '\\' as the separator: '/'
// separates too, and the root ("C:\", "C:", "\", "\\server\share\", "\\?\C:\",
// "\\?\UNC\server\share\") is never made. With '/' the root is "/".
std::error_code create_each_level(std::string_view path, char separator,
                                  const std::function<std::error_code(const std::string& folder)>& make_folder);

}  // namespace zelvo
