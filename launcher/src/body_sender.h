// Writes an answer (head and body) to a connection. Bodies that live as long as
// the sender (the page, the served files) may be handed to the kernel instead of
// being copied from our memory into the socket on every answer; everything else,
// and every platform without such a path, is written by copying.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

namespace zelvo {

// A body that lives as long as the sender, with the head it is most often sent
// with (empty when there is none to prepare).
struct LastingAnswer {
    std::string head;
    std::string_view body;
};

// Where a lasting body is held for sending.
enum class BodyStore {
    copied,       // not held: copied from our memory on every answer
    memory_file,  // a sealed file in memory
    disk_file,    // an unnamed file in a folder on a disk, in its page cache
};

class BodySender {
public:
    // The viewed bytes must outlive the sender and never change. Each body goes
    // into an unnamed file in the first of the folders that lies on a disk and
    // takes one, else into memory; the usual head is put right before it, so that
    // an answer with that head leaves in one go.
    BodySender(std::span<const LastingAnswer> lasting, std::span<const std::string> folders);
    // Bodies without a prepared head, held in memory.
    explicit BodySender(std::span<const std::string_view> lasting_bodies);
    ~BodySender();
    BodySender(const BodySender&) = delete;
    BodySender& operator=(const BodySender&) = delete;

    // Only one of the lasting bodies (same bytes in the same place) is ever held.
    BodyStore store_of(std::string_view body) const;

    // True when the body is sent without copying: it is one of the lasting
    // bodies and the platform could prepare it.
    bool sends_without_copy(std::string_view body) const { return store_of(body) != BodyStore::copied; }

    // Sends head, then body. False when the connection failed on the way.
    asio::awaitable<bool> send(asio::ip::tcp::socket& socket, std::string_view head, std::string_view body);

    struct Held;

private:
    std::unique_ptr<Held> held_;
};

// The plain path: head and body in one gathered write.
asio::awaitable<bool> send_by_copy(asio::ip::tcp::socket& socket, std::string_view head, std::string_view body);

}  // namespace zelvo
