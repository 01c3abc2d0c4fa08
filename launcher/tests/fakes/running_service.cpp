#include "fakes/running_service.h"

#include <array>

#include <asio/connect.hpp>
#include <asio/error.hpp>
#include <asio/write.hpp>

#include "constants.h"

namespace zelvo::testing {

RunningService::RunningService(Site site, std::chrono::milliseconds header_timeout)
    : RunningService(site, ServiceBounds{header_timeout}) {}

RunningService::RunningService(Site site, ServiceBounds bounds, Platform& platform) {
    asio::ip::tcp::acceptor listener(io_);
    if (auto error = open_listener(platform, listener, 0)) return;
    port_ = listener.local_endpoint().port();
    service_ = std::make_unique<Service>(platform, io_, std::move(listener), site, activity_, bounds);
    service_->start();
}

bool RunningService::wait_until(const std::function<bool(const ServiceCounts&)>& condition) {
    return service_->wait_until(condition, std::chrono::seconds(20));
}

TestClient::TestClient(std::uint16_t port) {
    std::error_code ec;
    socket_.connect({asio::ip::make_address_v4(listen_host), port}, ec);
    connected_ = !ec;
}

void TestClient::send(std::string_view bytes) {
    std::error_code ec;
    asio::write(socket_, asio::buffer(bytes.data(), bytes.size()), ec);
}

bool TestClient::read_some(std::chrono::milliseconds limit) {
    if (eof_) return false;
    std::array<char, 64 * 1024> chunk;
    bool got = false;
    socket_.async_read_some(asio::buffer(chunk), [&](std::error_code ec, std::size_t n) {
        if (ec) {
            eof_ = ec != asio::error::operation_aborted;  // a cancel is our own time-out
            return;
        }
        buffer_.append(chunk.data(), n);
        got = true;
    });
    io_.restart();
    io_.run_for(limit);
    if (!io_.stopped()) {
        socket_.cancel();
        io_.restart();
        io_.run();
    }
    return got;
}

std::optional<std::string> TestClient::read_response(bool head_only, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    };
    std::size_t head_end;
    while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
        if (left().count() <= 0 || !read_some(left())) return std::nullopt;
    }
    head_end += 4;
    std::size_t length = 0;
    std::size_t at = buffer_.substr(0, head_end).find("Content-Length: ");
    if (at != std::string::npos && !head_only) length = std::stoul(buffer_.substr(at + 16));
    while (buffer_.size() < head_end + length) {
        if (left().count() <= 0 || !read_some(left())) return std::nullopt;
    }
    std::string response = buffer_.substr(0, head_end + length);
    buffer_.erase(0, head_end + length);
    return response;
}

bool TestClient::closed_within(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!eof_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        read_some(left);
    }
    return true;
}

}  // namespace zelvo::testing
