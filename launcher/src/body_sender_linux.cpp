// Linux: each lasting body is copied once, at start, into a sealed memory file,
// and answers send it with sendfile(2), so the kernel hands the file's pages to
// the socket instead of copying our bytes on every answer. The seals guarantee
// that pages still queued in the socket never change under it.
#include "body_sender.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include "no_throw.h"

namespace zelvo {
namespace {

using asio::ip::tcp;

struct MemoryFile {
    const char* data;  // the bytes it was made from, to recognise the body
    std::size_t size;
    int fd;
};

bool write_whole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// -1 when the kernel has no memory files or sealing fails: the body is then copied.
int sealed_memory_file(std::string_view bytes) {
    int fd = ::memfd_create("zelvo-body", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    constexpr int seals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL;
    if (!write_whole(fd, bytes) || ::fcntl(fd, F_ADD_SEALS, seals) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// sendfile(2) has no MSG_NOSIGNAL: a peer that has gone away would raise SIGPIPE
// and end the process. Blocked on the sending thread, the signal stays pending
// there and is taken off again after the failed call.
bool block_broken_pipe_signal_on_this_thread() {
    thread_local bool blocked = false;
    if (blocked) return true;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    blocked = ::pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
    return blocked;
}

void discard_pending_broken_pipe_signal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    timespec no_wait{};
    while (::sigtimedwait(&set, nullptr, &no_wait) == SIGPIPE) {
    }
}

bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Corked, the head leaves in the same segments as the start of the body, and the
// uncork pushes the last partial segment out at once. Without it the kernel may
// hold that tail back until the reader's delayed acknowledgement, some 40 ms per
// answer; MSG_MORE alone does not prevent that.
class Cork {
public:
    explicit Cork(tcp::socket& socket) : socket_(socket) { set(1); }
    ~Cork() {
        if (socket_.is_open()) set(0);  // a closed socket's number may already be someone else's
    }
    Cork(const Cork&) = delete;
    Cork& operator=(const Cork&) = delete;

private:
    void set(int on) { ::setsockopt(socket_.native_handle(), IPPROTO_TCP, TCP_CORK, &on, sizeof on); }
    tcp::socket& socket_;
};

asio::awaitable<bool> send_head(tcp::socket& socket, std::string_view head) {
    while (!head.empty()) {
        ssize_t n = ::send(socket.native_handle(), head.data(), head.size(), MSG_NOSIGNAL);
        if (n >= 0) {
            head.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR) continue;
        if (!would_block(errno)) co_return false;
        auto [ec] = co_await socket.async_wait(tcp::socket::wait_write, no_throw);
        if (ec) co_return false;
    }
    co_return true;
}

enum class FileSend { sent, failed, unsupported };

// Resumes from the offset reached whenever the socket's buffer is full.
asio::awaitable<FileSend> send_memory_file(tcp::socket& socket, const MemoryFile& file) {
    off_t offset = 0;
    const auto size = static_cast<off_t>(file.size);
    while (offset < size) {
        ssize_t n = ::sendfile(socket.native_handle(), file.fd, &offset, static_cast<std::size_t>(size - offset));
        if (n > 0) continue;
        int error = n == 0 ? EIO : errno;  // a sealed file cannot end early
        if (error == EINTR) continue;
        if (would_block(error)) {
            auto [ec] = co_await socket.async_wait(tcp::socket::wait_write, no_throw);
            if (ec) co_return FileSend::failed;
            continue;
        }
        if (error == EPIPE) discard_pending_broken_pipe_signal();
        bool nothing_sent = offset == 0;
        if (nothing_sent && (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP)) {
            co_return FileSend::unsupported;
        }
        co_return FileSend::failed;
    }
    co_return FileSend::sent;
}

bool make_non_blocking(tcp::socket& socket) {
    if (socket.native_non_blocking()) return true;
    std::error_code ec;
    socket.native_non_blocking(true, ec);
    return !ec;
}

}  // namespace

struct BodySender::Held {
    std::vector<MemoryFile> files;
    // Cleared the first time the kernel refuses sendfile outright (a filter or an
    // old kernel): from then on every body is copied.
    std::atomic<bool> sendfile_works{true};

    const MemoryFile* find(std::string_view body) const {
        if (!sendfile_works.load(std::memory_order_relaxed)) return nullptr;
        for (const MemoryFile& f : files) {
            if (f.data == body.data() && f.size == body.size()) return &f;
        }
        return nullptr;
    }
};

BodySender::BodySender(std::span<const std::string_view> lasting_bodies) : held_(std::make_unique<Held>()) {
    for (std::string_view body : lasting_bodies) {
        if (body.empty() || held_->find(body)) continue;  // nothing to gain, or held already
        int fd = sealed_memory_file(body);
        if (fd >= 0) held_->files.push_back({body.data(), body.size(), fd});
    }
}

BodySender::~BodySender() {
    for (const MemoryFile& f : held_->files) ::close(f.fd);
}

bool BodySender::sends_without_copy(std::string_view body) const { return held_->find(body) != nullptr; }

asio::awaitable<bool> BodySender::send(tcp::socket& socket, std::string_view head, std::string_view body) {
    const MemoryFile* file = held_->find(body);
    if (!file || !block_broken_pipe_signal_on_this_thread() || !make_non_blocking(socket)) {
        co_return co_await send_by_copy(socket, head, body);
    }
    Cork cork(socket);
    if (!co_await send_head(socket, head)) co_return false;
    switch (co_await send_memory_file(socket, *file)) {
        case FileSend::sent:
            co_return true;
        case FileSend::failed:
            co_return false;
        case FileSend::unsupported:
            break;
    }
    held_->sendfile_works.store(false, std::memory_order_relaxed);
    co_return co_await send_by_copy(socket, {}, body);  // the head is out already
}

}  // namespace zelvo
