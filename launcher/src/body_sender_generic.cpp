// Platforms without a kernel path for lasting bodies: every answer is copied.
#include "body_sender.h"

namespace zelvo {

struct BodySender::Held {};

BodySender::BodySender(std::span<const std::string_view>) : held_(std::make_unique<Held>()) {}

BodySender::~BodySender() = default;

bool BodySender::sends_without_copy(std::string_view) const { return false; }

asio::awaitable<bool> BodySender::send(asio::ip::tcp::socket& socket, std::string_view head, std::string_view body) {
    co_return co_await send_by_copy(socket, head, body);
}

}  // namespace zelvo
