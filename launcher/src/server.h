// The HTTP service on Asio: accepting, the header-read deadline, keep-alive,
// discarding request bodies, and the graceful stop. The routes are handle_request.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "platform.h"
#include "routes.h"

namespace zelvo {

// Opens the listening socket on 127.0.0.1 at the given port, prepared as the
// platform says (Platform::prepare_listener) and kept from children; an error when
// the port cannot be had (normally: another process holds it).
std::error_code open_listener(Platform& platform, asio::ip::tcp::acceptor& acceptor, std::uint16_t port);

// How long a connection may hold the service up, and how many it may hold at once.
struct ServiceBounds {
    std::chrono::milliseconds header_timeout{5000};
    // A keep-alive connection waiting for its next request; browsers reconnect unseen.
    std::chrono::milliseconds keep_alive_idle{60000};
    // An answer whose reader takes nothing for this long is cut.
    std::chrono::milliseconds write_stall{30000};
    // Accepting pauses while this many are open. 0: a margin below the descriptor limit.
    std::size_t max_connections = 0;
};

// The number of connections that a descriptor limit leaves room for, with a margin
// for the rest of the process, never more than a bound on the memory they hold
// (also the number where there is no limit).
std::size_t connection_cap(std::optional<std::uint64_t> descriptor_limit);

// What the service is doing, for tests that wait for a state instead of a time.
struct ServiceCounts {
    int busy = 0;                // connections with a request in progress
    std::size_t open = 0;        // connections open now
    std::uint64_t accepted = 0;  // connections accepted since the start
    std::uint64_t closed = 0;    // connections ended since the start
    std::uint64_t cut = 0;       // connections cut at a deadline since the start
    bool accept_paused = false;  // at the cap with none to make room: newcomers wait
    bool stopping = false;
};

class Service {
public:
    Service(Platform& platform, asio::io_context& io, asio::ip::tcp::acceptor listener, Site site, Activity& activity,
            ServiceBounds bounds);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Serves on a background thread until stop().
    void start();

    // Closes the listener and the idle keep-alive connections, then waits up to
    // grace for requests in progress. True when they all finished in time.
    bool stop(std::chrono::milliseconds grace);

    // Test hook: waits until the counts meet the condition, at most limit. True when
    // they did.
    bool wait_until(const std::function<bool(const ServiceCounts&)>& condition, std::chrono::milliseconds limit);

    struct State;  // shared with the connection coroutines

private:
    asio::io_context& io_;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace zelvo
