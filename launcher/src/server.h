// The HTTP service on Asio: accepting, the header-read deadline, keep-alive,
// discarding request bodies, and the graceful stop. The routes are handle_request.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "routes.h"

namespace zelvo {

// Opens the listening socket on 127.0.0.1 at the given port; an error when the
// port cannot be had (normally: another process holds it). On Windows no
// address-reuse option is set, so the open fails while any other socket holds the
// address, and exclusive use is asked for so that nobody can bind over it. On POSIX
// the reuse option is set: there it only lets the port be bound
// over connections of an earlier run still in TIME_WAIT and never beside a live
// listener, so a restart right after an idle stop does not fail.
std::error_code open_listener(asio::ip::tcp::acceptor& acceptor, std::uint16_t port);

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

// Raises the soft descriptor limit to the hard one where there is such a limit, and
// gives the number of connections that leaves room for, with a margin for the rest
// of the process, never more than a bound on the memory they hold.
std::size_t connection_cap_for_descriptor_limit();

class Service {
public:
    Service(asio::io_context& io, asio::ip::tcp::acceptor listener, Site site, Activity& activity,
            ServiceBounds bounds);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Serves on a background thread until stop().
    void start();

    // Closes the listener and the idle keep-alive connections, then waits up to
    // grace for requests in progress. True when they all finished in time.
    bool stop(std::chrono::milliseconds grace);

    struct State;  // shared with the connection coroutines

private:
    asio::io_context& io_;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace zelvo
