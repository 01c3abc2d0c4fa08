#include "server.h"

#include <algorithm>
#include <array>
#include <future>
#include <set>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include "body_sender.h"
#include "constants.h"
#include "no_throw.h"

namespace zelvo {
namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
constexpr auto no_deadline = Clock::time_point::max();
// How long a closing connection may still send before it is cut, so that our
// final answer is not lost to a reset from unread bytes.
constexpr auto linger_on_close = std::chrono::seconds(1);
constexpr auto accept_retry_delay = std::chrono::milliseconds(50);
// After connections close, memory they held goes back to the system once things
// have been calm this long: a storm of connections must not leave the process large.
constexpr auto trim_after_closes = std::chrono::milliseconds(1000);
constexpr std::size_t descriptor_margin = 64;
// Far more than the app's windows use, and few enough that a storm of clients leaves
// little behind: the I/O layer keeps some bookkeeping per socket it has seen at once.
constexpr std::size_t most_connections = 256;
constexpr std::string_view continue_line = "HTTP/1.1 100 Continue\r\n\r\n";

// An answer is written whole and the connection then waits for the next request,
// so Nagle's rule could only hold back an answer's last partial segment until the
// reader acknowledges the rest: one more round trip and wake-up on both sides for
// every answer, which halved the page's throughput. Without the option the answer
// still arrives, only later.
void send_without_delay(tcp::socket& socket) {
    std::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
}

struct Connection {
    explicit Connection(tcp::socket s) : socket(std::move(s)), timer(socket.get_executor()) {}

    // The watchdog closes the socket once the deadline passes; moving the timer
    // wakes it so it waits for the new deadline.
    void set_deadline(Clock::time_point when) {
        deadline = when;
        timer.expires_at(when);
    }

    void close() {
        if (closed) return;
        closed = true;
        std::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        timer.cancel();
    }

    tcp::socket socket;
    asio::steady_timer timer;
    Clock::time_point deadline = no_deadline;
    bool idle = true;           // waiting for a request, nothing of it read yet
    bool writing = false;       // an answer is on its way out: the stall rule applies
    bool kept_alive = false;    // answered before and waiting for its next request
    bool reading_body = false;  // its request's body is on its way
    std::uint64_t acked = 0;    // the reader's progress when the stall deadline was set
    bool closed = false;
};

// The answers that live as long as the service, the page and the served files,
// each with the head a GET on a kept-alive HTTP/1.1 connection gets: the routes
// are asked as for a real request, so the prepared head is the one sent.
std::vector<LastingAnswer> lasting_answers(const Site& site) {
    std::vector<std::string> paths{"/"};
    for (const WebFile& file : site.files) paths.push_back("/" + std::string(file.name));
    Activity unwatched([] { return std::int64_t{0}; });
    std::vector<LastingAnswer> answers;
    for (const std::string& path : paths) {
        Request get;
        get.method = "GET";
        get.target = get.path = path;
        Response response = handle_request(get, site, unwatched);
        if (response.status == 200) answers.push_back({serialize_head(response, 1, true), response.body});
    }
    return answers;
}

}  // namespace

struct Service::State {
    State(Platform& p, tcp::acceptor a, Site s, Activity& act, ServiceBounds b)
        : platform(p),
          acceptor(std::move(a)),
          site(s),
          activity(act),
          bounds(b),
          sender(lasting_answers(s), s.body_folders),
          room(acceptor.get_executor()),
          trim(acceptor.get_executor()) {
        if (bounds.max_connections == 0) bounds.max_connections = connection_cap(platform.raise_descriptor_limit());
    }

    void add(const std::shared_ptr<Connection>& c) {
        connections.insert(c);
        count([&](ServiceCounts& n) {
            ++n.accepted;
            n.open = connections.size();
        });
    }

    void forget(const std::shared_ptr<Connection>& c) {
        if (connections.erase(c) == 0) return;
        count([&](ServiceCounts& n) {
            ++n.closed;
            n.open = connections.size();
        });
        room.cancel();  // wakes the accept loop if it waits at the cap
        if (!trim_armed) {
            trim_armed = true;
            trim.expires_after(trim_after_closes);
            trim.async_wait([this](std::error_code ec) {
                if (ec) return;  // the service is going away
                trim_armed = false;
                platform.return_free_memory();
            });
        }
    }

    bool at_cap() const { return connections.size() >= bounds.max_connections; }

    // The connection that gives up its place to a newcomer: first one kept open after
    // an answer (its browser reconnects unseen), else one sending a request body,
    // which no route reads, so that such bodies can never hold every place and keep
    // the page's pings out. Never a fresh one: its request may be on the way, and the
    // header deadline bounds it anyway.
    std::shared_ptr<Connection> idle_connection() const {
        std::shared_ptr<Connection> body_sender;
        for (const auto& c : connections) {
            if (c->closed) continue;
            if (c->idle && c->kept_alive) return c;
            if (c->reading_body && !body_sender) body_sender = c;
        }
        return body_sender;
    }

    // Closes it at once: whatever it was doing holds up no stop.
    void evict(const std::shared_ptr<Connection>& c) {
        set_idle(*c, true);
        c->close();
        forget(c);
    }

    asio::awaitable<void> wait_for_room() {
        room.expires_at(Clock::time_point::max());
        count([](ServiceCounts& n) { n.accept_paused = true; });
        co_await room.async_wait(no_throw);
        count([](ServiceCounts& n) { n.accept_paused = false; });
    }

    void set_idle(Connection& c, bool idle) {
        if (c.idle == idle) return;
        c.idle = idle;
        count([idle](ServiceCounts& n) { n.busy += idle ? -1 : 1; });
    }

    // Every change of the counts wakes whoever waits on them (the stop, tests).
    void count(const auto& change) {
        std::lock_guard lock(mutex);
        change(counts);
        changed.notify_all();
    }

    std::uint64_t bytes_taken(Connection& c) const { return platform.bytes_acknowledged(c.socket.native_handle()); }

    Platform& platform;
    tcp::acceptor acceptor;
    Site site;
    Activity& activity;
    ServiceBounds bounds;
    BodySender sender;      // the page and the files made ready once, at start
    bool stopping = false;  // io thread only
    std::set<std::shared_ptr<Connection>> connections;
    asio::steady_timer room;  // the accept loop waits on it while at the cap
    asio::steady_timer trim;
    bool trim_armed = false;

    std::mutex mutex;
    std::condition_variable changed;
    ServiceCounts counts;
};

namespace {

using State = Service::State;

asio::awaitable<void> watch_deadline(std::shared_ptr<State> st, std::shared_ptr<Connection> c) {
    while (!c->closed) {
        co_await c->timer.async_wait(no_throw);
        if (c->closed || c->deadline == no_deadline || Clock::now() < c->deadline) continue;
        if (c->writing) {
            // A reader that took something since the deadline was set gets another stall time.
            std::uint64_t taken = st->bytes_taken(*c);
            if (taken > c->acked) {
                c->acked = taken;
                c->set_deadline(Clock::now() + st->bounds.write_stall);
                continue;
            }
        }
        // A cut connection can finish nothing, so it holds up no stop, even where the
        // system never completes the send it was cut in (Wine).
        st->set_idle(*c, true);
        c->close();
        st->count([](ServiceCounts& n) { ++n.cut; });
    }
}

// While an answer goes out, the connection lives as long as its reader keeps taking.
class WriteStallGuard {
public:
    WriteStallGuard(State& st, Connection& c) : c_(c) {
        c_.writing = true;
        c_.acked = st.bytes_taken(c_);
        c_.set_deadline(Clock::now() + st.bounds.write_stall);
    }
    ~WriteStallGuard() {
        c_.writing = false;
        if (!c_.closed) c_.set_deadline(no_deadline);
    }
    WriteStallGuard(const WriteStallGuard&) = delete;
    WriteStallGuard& operator=(const WriteStallGuard&) = delete;

private:
    Connection& c_;
};

asio::awaitable<bool> read_more(Connection& c, std::string& buffer) {
    std::array<char, 16 * 1024> chunk;
    auto [ec, n] = co_await c.socket.async_read_some(asio::buffer(chunk), no_throw);
    if (ec || n == 0) co_return false;
    buffer.append(chunk.data(), n);
    co_return true;
}

// Sends what is left to send, then reads and drops whatever the client still
// sends until it closes or the linger time is up.
asio::awaitable<void> close_after_answer(Connection& c) {
    std::error_code ignored;
    c.socket.shutdown(tcp::socket::shutdown_send, ignored);
    c.set_deadline(Clock::now() + linger_on_close);
    std::array<char, 16 * 1024> chunk;
    for (;;) {
        auto [ec, n] = co_await c.socket.async_read_some(asio::buffer(chunk), no_throw);
        if (ec || n == 0) break;
    }
    c.close();
}

asio::awaitable<bool> write_answer(State& st, Connection& c, const Response& response, const Request* request,
                                   bool keep_alive) {
    std::string head = serialize_head(response, request ? request->minor_version : 1, keep_alive);
    bool with_body = status_has_body(response.status) && !(request && request->method == "HEAD");
    WriteStallGuard stall(st, c);
    co_return co_await st.sender.send(c.socket, head, with_body ? response.body : std::string_view{});
}

enum class Body { done, malformed, too_large, gone };

// While a body is read the connection may be evicted at the cap.
class BodyMark {
public:
    BodyMark(State& st, Connection& c) : c_(c) {
        c_.reading_body = true;
        st.room.cancel();  // it may make room for a waiting newcomer
    }
    ~BodyMark() { c_.reading_body = false; }
    BodyMark(const BodyMark&) = delete;
    BodyMark& operator=(const BodyMark&) = delete;

private:
    Connection& c_;
};

// Reads and drops the request body, still under the header deadline; bytes past it
// stay in buffer for the next request.
asio::awaitable<Body> discard_body(State& st, Connection& c, const Request& request, std::string& buffer) {
    BodyDiscarder body(request.framing, request.content_length);
    buffer.erase(0, body.feed(buffer));
    if (body.done()) co_return Body::done;
    BodyMark mark(st, c);
    std::array<char, 16 * 1024> chunk;
    while (!body.done() && !body.failed()) {
        auto [ec, n] = co_await c.socket.async_read_some(asio::buffer(chunk), no_throw);
        if (ec || n == 0) co_return Body::gone;
        std::string_view data(chunk.data(), n);
        std::size_t used = body.feed(data);
        buffer.append(data.substr(used));
    }
    if (body.done()) co_return Body::done;
    co_return body.too_large() ? Body::too_large : Body::malformed;
}

// Counts the connection busy from the first byte of a request until its answer is
// out, so that a graceful stop waits for it and closes only the idle ones.
class BusyMark {
public:
    BusyMark(State& st, Connection& c) : st_(st), c_(c) { st_.set_idle(c_, false); }
    ~BusyMark() { st_.set_idle(c_, true); }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

private:
    State& st_;
    Connection& c_;
};

// Reads until buffer starts with a whole request header, under the header
// deadline (a later request's runs from its first byte), which goes on for the
// body. Still incomplete when the connection is gone or was cut by the deadline.
asio::awaitable<HeadResult> read_head(State& st, Connection& c, std::string& buffer, bool first) {
    if (!first) c.set_deadline(Clock::now() + st.bounds.header_timeout);
    HeadResult head = parse_request_head(buffer);
    while (head.status == HeadStatus::incomplete) {
        std::size_t scanned = buffer.size();
        if (!co_await read_more(c, buffer)) co_return head;
        head = parse_request_head(buffer, max_header_bytes, scanned);
    }
    co_return head;
}

enum class After { next_request, linger, close };

// The routes' answer to a whole header, or the error answer to a malformed one;
// the request body is read and dropped before the answer goes out.
asio::awaitable<After> answer(State& st, Connection& c, const HeadResult& head, std::string& buffer) {
    if (head.status != HeadStatus::complete) {
        bool sent = co_await write_answer(st, c, error_response(head.status), nullptr, false);
        co_return sent ? After::linger : After::close;
    }
    buffer.erase(0, head.consumed);
    const Request& request = head.request;
    Response response = handle_request(request, st.site, st.activity);

    if (request.expect_continue && request.framing != BodyFraming::none) {
        const Clock::time_point header_deadline = c.deadline;
        {
            WriteStallGuard stall(st, c);
            auto [ec, n] = co_await asio::async_write(c.socket, asio::buffer(continue_line), no_throw);
            if (ec) co_return After::close;
        }
        c.set_deadline(header_deadline);
    }
    Body body = co_await discard_body(st, c, request, buffer);
    if (body == Body::gone || c.closed) co_return After::close;
    c.set_deadline(no_deadline);  // the answer has its own rule, the write stall
    bool body_ok = body == Body::done;
    if (!body_ok)
        response = error_response(body == Body::too_large ? HeadStatus::body_too_large : HeadStatus::bad_request);
    bool keep_alive = body_ok && request.keep_alive && !request.close_after && !response.close && !st.stopping;
    if (!co_await write_answer(st, c, response, &request, keep_alive)) co_return After::close;
    co_return keep_alive ? After::next_request : After::linger;
}

// A connection's life: wait for a request, read its header, answer it, and go on
// while the answer keeps the connection open.
asio::awaitable<void> serve_connection(std::shared_ptr<State> st, std::shared_ptr<Connection> c) {
    std::string buffer;  // bytes read and not yet used: the start of the next request
    for (bool first = true;; first = false) {
        if (buffer.empty()) {
            // Idle until the next request's first byte. The first request's header
            // time runs from the accept; later, a keep-alive connection waits up to its idle time.
            c->set_deadline(Clock::now() + (first ? st->bounds.header_timeout : st->bounds.keep_alive_idle));
            if (st->stopping || !co_await read_more(*c, buffer)) break;
        }
        After after = After::close;
        {
            BusyMark busy(*st, *c);
            HeadResult head = co_await read_head(*st, *c, buffer, first);
            if (head.status != HeadStatus::incomplete) after = co_await answer(*st, *c, head, buffer);
        }
        if (after == After::linger) co_await close_after_answer(*c);  // answered: it holds up no stop
        if (after != After::next_request) break;
        c->kept_alive = true;
        st->room.cancel();  // it may make room for a waiting newcomer
    }
    c->close();
    st->forget(c);
}

void ignore_exception(std::exception_ptr) {}

asio::awaitable<void> accept_connections(std::shared_ptr<State> st) {
    auto executor = co_await asio::this_coro::executor;
    asio::steady_timer retry(executor);
    for (;;) {
        // At the cap, new clients wait in the listen queue while every connection is busy.
        while (st->at_cap() && !st->idle_connection() && !st->stopping) co_await st->wait_for_room();
        if (st->stopping) break;
        auto [ec, socket] = co_await st->acceptor.async_accept(no_throw);
        if (st->stopping || !st->acceptor.is_open()) break;
        while (!ec && st->at_cap() && !st->stopping) {
            if (auto idle = st->idle_connection()) {
                st->evict(idle);
            } else {
                co_await st->wait_for_room();
            }
        }
        if (st->stopping) break;
        if (ec) {
            // Out of descriptors and the like: wait a little instead of spinning.
            retry.expires_after(accept_retry_delay);
            co_await retry.async_wait(no_throw);
            continue;
        }
        st->platform.keep_from_children(socket.native_handle());
        send_without_delay(socket);
        auto c = std::make_shared<Connection>(std::move(socket));
        st->add(c);
        asio::co_spawn(executor, serve_connection(st, c), ignore_exception);
        asio::co_spawn(executor, watch_deadline(st, c), ignore_exception);
    }
}

}  // namespace

std::error_code open_listener(Platform& platform, tcp::acceptor& acceptor, std::uint16_t port) {
    std::error_code ec;
    tcp::endpoint endpoint(asio::ip::make_address_v4(listen_host), port);
    acceptor.open(endpoint.protocol(), ec);
    if (ec) return ec;
    platform.keep_from_children(acceptor.native_handle());
    ec = platform.prepare_listener(acceptor.native_handle());
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        std::error_code ignored;
        acceptor.close(ignored);
    }
    return ec;
}

std::size_t connection_cap(std::optional<std::uint64_t> descriptor_limit) {
    if (!descriptor_limit) return most_connections;
    const std::uint64_t descriptors = *descriptor_limit;
    if (descriptors <= 2 * descriptor_margin)
        return static_cast<std::size_t>(std::max<std::uint64_t>(descriptors / 2, 1));
    return static_cast<std::size_t>(std::min<std::uint64_t>(descriptors - descriptor_margin, most_connections));
}

Service::Service(Platform& platform, asio::io_context& io, tcp::acceptor listener, Site site, Activity& activity,
                 ServiceBounds bounds)
    : io_(io), state_(std::make_shared<State>(platform, std::move(listener), site, activity, bounds)) {}

Service::~Service() {
    io_.stop();
    if (thread_.joinable()) thread_.join();
}

void Service::start() {
    asio::co_spawn(io_, accept_connections(state_), ignore_exception);
    thread_ = std::thread([this] {
        // A handler that throws must not end the service; run on until stopped.
        for (;;) {
            try {
                io_.run();
                return;
            } catch (...) {
            }
        }
    });
}

bool Service::stop(std::chrono::milliseconds grace) {
    auto deadline = Clock::now() + grace;
    auto closed = std::make_shared<std::promise<void>>();
    auto done = closed->get_future();
    asio::post(io_, [st = state_, closed] {
        st->stopping = true;
        st->count([](ServiceCounts& n) { n.stopping = true; });
        st->room.cancel();
        std::error_code ignored;
        st->acceptor.close(ignored);
        auto connections = st->connections;
        for (const auto& c : connections) {
            if (c->idle) c->close();
        }
        closed->set_value();
    });
    if (done.wait_until(deadline) != std::future_status::ready) return false;
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_until(lock, deadline, [this] { return state_->counts.busy == 0; });
}

bool Service::wait_until(const std::function<bool(const ServiceCounts&)>& condition, std::chrono::milliseconds limit) {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] { return condition(state_->counts); });
}

}  // namespace zelvo
