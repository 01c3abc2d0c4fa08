// Writes an answer (head and body) to a connection. Bodies that live as long as
// the sender (the page, the served files) may be handed to the kernel instead of
// being copied from our memory into the socket on every answer; everything else,
// and every platform without such a path, is written by copying.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

namespace zelvo {

class BodySender {
public:
    // The viewed bytes must outlive the sender and never change.
    explicit BodySender(std::span<const std::string_view> lasting_bodies);
    ~BodySender();
    BodySender(const BodySender&) = delete;
    BodySender& operator=(const BodySender&) = delete;

    // True when the body is sent without copying: it is one of the lasting
    // bodies (same bytes in the same place) and the platform could prepare it.
    bool sends_without_copy(std::string_view body) const;

    // Sends head, then body. False when the connection failed on the way.
    asio::awaitable<bool> send(asio::ip::tcp::socket& socket, std::string_view head, std::string_view body);

    struct Held;

private:
    std::unique_ptr<Held> held_;
};

// The plain path: head and body in one gathered write.
asio::awaitable<bool> send_by_copy(asio::ip::tcp::socket& socket, std::string_view head, std::string_view body);

}  // namespace zelvo
