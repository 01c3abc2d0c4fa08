// Linux: each lasting body is copied once, at start, into a file of its own, and
// answers send it with sendfile(2), so the kernel hands the file's pages to the
// socket instead of copying our bytes on every answer. The file is unnamed and in
// a folder on a disk where one is given and takes it: there the page cache holds
// it in large pages, which the socket takes faster than the small pages of
// memory. Else it is a sealed memory file. Either way nothing else can reach the
// file, so pages still queued in a socket never change under it. The usual head
// is written right before the body, so that most answers are one sendfile.
#include "body_sender.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "no_throw.h"

namespace zelvo {
namespace {

using asio::ip::tcp;

struct HeldFile {
    const char* data;  // the bytes it was made from, to recognise the body
    std::size_t size;
    int fd;
    BodyStore store;
    std::string head;  // in the file right before the body; empty when none
    off_t body_at;     // where the body starts in the file
};

bool write_whole(int fd, std::string_view bytes, off_t at) {
    while (!bytes.empty()) {
        ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += n;
    }
    return true;
}

// An unnamed file that can never be given a name (O_EXCL), or -1 where the folder
// takes none or lies in memory anyway (a memory file is sealed, so it is better
// there).
int unnamed_disk_file(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0 || info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int memory_file() { return ::memfd_create("zelvo-body", MFD_CLOEXEC | MFD_ALLOW_SEALING); }

// The head ends where the body starts, on a page boundary, so that a body sent
// with another head starts at the first byte of a page.
bool fill(HeldFile& file, std::string_view head) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::size_t body_at = (head.size() + page - 1) / page * page;
    file.body_at = static_cast<off_t>(body_at);
    if (!write_whole(file.fd, {file.data, file.size}, file.body_at)) return false;
    if (!write_whole(file.fd, head, static_cast<off_t>(body_at - head.size()))) return false;
    file.head = head;
    if (file.store != BodyStore::memory_file) return true;
    constexpr int seals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL;
    return ::fcntl(file.fd, F_ADD_SEALS, seals) == 0;
}

// Tries the folders in order, then memory; false when none took the body.
bool prepare(HeldFile& file, std::string_view head, std::span<const std::string> folders) {
    for (const std::string& folder : folders) {
        file.fd = unnamed_disk_file(folder);
        if (file.fd < 0) continue;
        file.store = BodyStore::disk_file;
        if (fill(file, head)) return true;
        ::close(file.fd);  // the disk is full, say: the next folder may lie on another
    }
    file.fd = memory_file();
    if (file.fd < 0) return false;
    file.store = BodyStore::memory_file;
    if (fill(file, head)) return true;
    ::close(file.fd);
    return false;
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

// Corked, the head leaves in the same segment as the start of the body instead of
// alone (connections send without delay), and the uncork pushes the last partial
// segment out at once; MSG_MORE alone would leave that tail waiting.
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

// Sends the bytes from offset up to end, resuming from the offset reached
// whenever the socket's buffer is full.
asio::awaitable<FileSend> send_file_range(tcp::socket& socket, int fd, off_t offset, off_t end) {
    const off_t start = offset;
    while (offset < end) {
        ssize_t n = ::sendfile(socket.native_handle(), fd, &offset, static_cast<std::size_t>(end - offset));
        if (n > 0) continue;
        int error = n == 0 ? EIO : errno;  // nothing can shorten the file
        if (error == EINTR) continue;
        if (would_block(error)) {
            auto [ec] = co_await socket.async_wait(tcp::socket::wait_write, no_throw);
            if (ec) co_return FileSend::failed;
            continue;
        }
        if (error == EPIPE) discard_pending_broken_pipe_signal();
        bool nothing_sent = offset == start;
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
    std::vector<HeldFile> files;
    // Cleared the first time the kernel refuses sendfile outright (a filter or an
    // old kernel): from then on every body is copied.
    std::atomic<bool> sendfile_works{true};

    const HeldFile* find(std::string_view body) const {
        for (const HeldFile& f : files) {
            if (f.data == body.data() && f.size == body.size()) return &f;
        }
        return nullptr;
    }

    const HeldFile* usable(std::string_view body) const {
        return sendfile_works.load(std::memory_order_relaxed) ? find(body) : nullptr;
    }
};

BodySender::BodySender(std::span<const LastingAnswer> lasting, std::span<const std::string> folders)
    : held_(std::make_unique<Held>()) {
    for (const LastingAnswer& answer : lasting) {
        if (answer.body.empty() || held_->find(answer.body)) continue;  // nothing to gain, or held already
        HeldFile file{answer.body.data(), answer.body.size(), -1, BodyStore::copied, {}, 0};
        if (prepare(file, answer.head, folders)) held_->files.push_back(std::move(file));
    }
}

BodySender::BodySender(std::span<const std::string_view> lasting_bodies) : held_(std::make_unique<Held>()) {
    for (std::string_view body : lasting_bodies) {
        if (body.empty() || held_->find(body)) continue;
        HeldFile file{body.data(), body.size(), -1, BodyStore::copied, {}, 0};
        if (prepare(file, {}, {})) held_->files.push_back(std::move(file));
    }
}

BodySender::~BodySender() {
    for (const HeldFile& f : held_->files) ::close(f.fd);
}

BodyStore BodySender::store_of(std::string_view body) const {
    const HeldFile* file = held_->usable(body);
    return file ? file->store : BodyStore::copied;
}

asio::awaitable<bool> BodySender::send(tcp::socket& socket, std::string_view head, std::string_view body) {
    const HeldFile* file = held_->usable(body);
    if (!file || !block_broken_pipe_signal_on_this_thread() || !make_non_blocking(socket)) {
        co_return co_await send_by_copy(socket, head, body);
    }
    const off_t end = file->body_at + static_cast<off_t>(file->size);
    FileSend result;
    if (!file->head.empty() && head == file->head) {
        // When this comes back unsupported, nothing went out: the head is copied too.
        result = co_await send_file_range(socket, file->fd, file->body_at - static_cast<off_t>(head.size()), end);
    } else {
        Cork cork(socket);
        if (!co_await send_head(socket, head)) co_return false;
        head = {};  // out already
        result = co_await send_file_range(socket, file->fd, file->body_at, end);
    }
    switch (result) {
        case FileSend::sent:
            co_return true;
        case FileSend::failed:
            co_return false;
        case FileSend::unsupported:
            break;
    }
    held_->sendfile_works.store(false, std::memory_order_relaxed);
    co_return co_await send_by_copy(socket, head, body);
}

}  // namespace zelvo
