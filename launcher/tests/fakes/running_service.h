// A real Service on an ephemeral loopback port, and a blocking test client with
// time limits, for tests that need real sockets.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "lifecycle.h"
#include "server.h"

namespace zelvo::testing {

class RunningService {
public:
    explicit RunningService(Site site, std::chrono::milliseconds header_timeout = Timing{}.header_timeout);
    RunningService(Site site, ServiceBounds bounds, Platform& platform = real_platform());
    std::uint16_t port() const { return port_; }
    Service& service() { return *service_; }
    Activity& activity() { return activity_; }
    // Waits for a state of the service (at most a limit that only a fault reaches).
    bool wait_until(const std::function<bool(const ServiceCounts&)>& condition);
    std::int64_t now = 1000;

private:
    asio::io_context io_;
    Activity activity_{[this] { return now; }};
    std::uint16_t port_ = 0;
    std::unique_ptr<Service> service_;
};

class TestClient {
public:
    explicit TestClient(std::uint16_t port);
    bool connected() const { return connected_; }
    void send(std::string_view bytes);
    // One whole response (header and, unless head_only, the body its length
    // announces); nullopt on close or time-out.
    std::optional<std::string> read_response(bool head_only = false,
                                             std::chrono::milliseconds limit = std::chrono::milliseconds(3000));
    // True when the server closes the connection within the limit (bytes read on
    // the way are dropped).
    bool closed_within(std::chrono::milliseconds limit);

private:
    bool read_some(std::chrono::milliseconds limit);
    asio::io_context io_;
    asio::ip::tcp::socket socket_{io_};
    std::string buffer_;
    bool connected_ = false;
    bool eof_ = false;
};

}  // namespace zelvo::testing
