#include "body_sender.h"

#include <array>

#include <asio/write.hpp>

#include "no_throw.h"

namespace zelvo {

asio::awaitable<bool> send_by_copy(asio::ip::tcp::socket& socket, std::string_view head, std::string_view body) {
    std::array<asio::const_buffer, 2> buffers = {asio::buffer(head.data(), head.size()),
                                                 asio::buffer(body.data(), body.size())};
    auto [ec, n] = co_await asio::async_write(socket, buffers, no_throw);
    co_return !ec;
}

}  // namespace zelvo
