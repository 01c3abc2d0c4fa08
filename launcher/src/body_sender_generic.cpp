// Platforms without a kernel path for lasting bodies: every answer is copied.
#include "body_sender.h"

namespace zelvo {

struct BodySender::Held {};

BodySender::BodySender(std::span<const LastingAnswer>, std::span<const std::string>)
    : held_(std::make_unique<Held>()) {}

BodySender::BodySender(std::span<const std::string_view>) : held_(std::make_unique<Held>()) {}

BodySender::~BodySender() = default;

BodyStore BodySender::store_of(std::string_view) const { return BodyStore::copied; }

asio::awaitable<bool> BodySender::send(asio::ip::tcp::socket& socket, std::string_view head, std::string_view body) {
    co_return co_await send_by_copy(socket, head, body);
}

}  // namespace zelvo
