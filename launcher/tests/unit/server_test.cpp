// The service over real loopback sockets: keep-alive, pipelining, bodies, the
// header deadline and the graceful stop.
#include "server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#ifdef __linux__
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#endif

#include "fakes/running_service.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using testing::RunningService;
using testing::TestClient;

const WebFile files[] = {{"sw.js", "self;\n"}};
// The page is 11 bytes long, which is the Content-Length a HEAD of "/" must report.
const Site site{"<p>page</p>", files};

// A missing response becomes the text "(none)", so a failed read shows up as a readable mismatch
// in the comparison.
std::string status_line(const std::optional<std::string>& response) {
    if (!response) return "(none)";
    return response->substr(0, response->find("\r\n"));
}

// No response at all counts as not matching.
bool ends_with(const std::optional<std::string>& response, std::string_view tail) {
    return response && response->ends_with(tail);
}

// Makes the condition for wait_until: exactly n connections with a request in progress. n is
// captured by value because the lambda outlives this call.
auto busy_count(int n) {
    return [n](const ServiceCounts& counts) { return counts.busy == n; };
}

TEST(Service, KeepAliveAndPipelinedRequestsInOrder) {
    RunningService running(site);
    TestClient client(running.port());
    ASSERT_TRUE(client.connected());
    // All three requests go out in one piece, so the service must find where each header ends and
    // answer in the order they came.
    client.send("GET /sw.js HTTP/1.1\r\nHost: x\r\n\r\nHEAD / HTTP/1.1\r\n\r\nGET /nope HTTP/1.1\r\n\r\n");

    auto first = client.read_response();
    EXPECT_EQ(status_line(first), "HTTP/1.1 200 OK");
    EXPECT_TRUE(ends_with(first, "\r\n\r\nself;\n"));
    // The HEAD answer announces 11 bytes that do not follow, so the reader has to be told not to
    // wait for them.
    auto head = client.read_response(true);
    EXPECT_EQ(status_line(head), "HTTP/1.1 200 OK");
    EXPECT_NE(head->find("Content-Length: 11\r\n"), std::string::npos);  // the GET's length, no body
    auto missing = client.read_response();
    EXPECT_TRUE(ends_with(missing, "\r\n\r\n404 page not found\n"));

    // Nothing of the HEAD's body was sent: the next answer starts cleanly.
    client.send("GET /__zelvo_identity HTTP/1.1\r\n\r\n");
    EXPECT_EQ(status_line(client.read_response()), "HTTP/1.1 200 OK");
}

TEST(Service, RequestBodiesAreSkippedAndTheConnectionGoesOn) {
    RunningService running(site);
    TestClient client(running.port());
    // Each body comes in pieces that the service reads apart.
    client.send("POST /__zelvo_alive HTTP/1.1\r\nContent-Length: 10\r\n\r\n01234");
    // Once the request counts as in progress, its header has been taken in, and the rest of the
    // body is sure to arrive in a later read.
    ASSERT_TRUE(running.wait_until(busy_count(1)));
    // The other five bytes complete the 10 announced, and the next request starts right behind
    // them in the same send. Its chunk of 4 bytes is broken off after "ab".
    client.send("56789POST /__zelvo_alive HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nab");
    EXPECT_EQ(status_line(client.read_response()), "HTTP/1.1 204 No Content");
    // "cd" completes the chunk, the chunk of size 0 ends the body, and the GET after it must be
    // read as a new request.
    client.send("cd\r\n0\r\n\r\nGET /sw.js HTTP/1.1\r\n\r\n");
    EXPECT_EQ(status_line(client.read_response()), "HTTP/1.1 204 No Content");
    EXPECT_TRUE(ends_with(client.read_response(), "self;\n"));
}

TEST(Service, ExpectContinueGetsAnInterimAnswer) {
    RunningService running(site);
    TestClient client(running.port());
    // Only the header goes out here; the three bytes of the body follow once the interim answer
    // has been seen.
    client.send("POST /__zelvo_alive HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n");
    EXPECT_EQ(status_line(client.read_response()), "HTTP/1.1 100 Continue");
    client.send("abc");
    EXPECT_EQ(status_line(client.read_response()), "HTTP/1.1 204 No Content");
}

// No route reads a body: a large one is refused at once instead of being read.
TEST(Service, ABodyOfMoreThanAFewKilobytesIsRefusedAndTheConnectionClosed) {
    // The requests below spell the bound out as 4096 and 4097, so they must change together with
    // max_body_bytes.
    const std::string at_bound(max_body_bytes, 'b');
    struct Case {
        const char* why;
        // Chunk sizes are in hex: 800 and 801 are 2048 and 2049 bytes, together 4097, one above
        // the bound. The data of the second chunk is not sent, so its size line alone must bring
        // the refusal.
        std::string request;
        std::string status;
    } cases[] = {
        {"announced length above the bound", "POST / HTTP/1.1\r\nContent-Length: 4097\r\n\r\n",
         "HTTP/1.1 413 Content Too Large"},
        {"a gigabyte announced", "POST / HTTP/1.1\r\nContent-Length: 1000000000\r\n\r\n",
         "HTTP/1.1 413 Content Too Large"},
        {"asks to continue: refused before the body is sent",
         "POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5000\r\n\r\n", "HTTP/1.1 413 Content Too Large"},
        {"chunks growing past the bound",
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n800\r\n" + std::string(0x800, 'c') + "\r\n801\r\n",
         "HTTP/1.1 413 Content Too Large"},
    };
    for (const Case& c : cases) {
        RunningService running(site);
        TestClient client(running.port());
        client.send(c.request);
        auto answer = client.read_response();
        EXPECT_EQ(status_line(answer), c.status) << c.why;
        EXPECT_NE(answer->find("Connection: close\r\n"), std::string::npos) << c.why;
        EXPECT_TRUE(client.closed_within(2s)) << c.why;
    }
    // At the bound the body is read and dropped, and the connection goes on.
    RunningService running(site);
    TestClient client(running.port());
    // Exactly 4096 bytes, with the next request directly behind them. It is answered only if the
    // service drops the body and not a byte more.
    client.send("POST /__zelvo_alive HTTP/1.1\r\nContent-Length: 4096\r\n\r\n" + at_bound +
                "GET /sw.js HTTP/1.1\r\n\r\n");
    EXPECT_EQ(status_line(client.read_response()), "HTTP/1.1 204 No Content");
    EXPECT_TRUE(ends_with(client.read_response(), "self;\n"));
}

TEST(Service, ABodyMustArriveWithinTheHeaderDeadline) {
    // The second argument shortens the header deadline, so that the test need not wait for the
    // usual one.
    RunningService running(site, 400ms);
    TestClient stalled(running.port());
    stalled.send("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n01234");
    EXPECT_TRUE(stalled.closed_within(3s));
    // The stalled request must be counted as cut and must no longer count as in progress.
    EXPECT_TRUE(running.wait_until([](const ServiceCounts& n) { return n.cut == 1 && n.busy == 0; }));

    TestClient asking(running.port());
    asking.send("POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n");
    EXPECT_EQ(status_line(asking.read_response()), "HTTP/1.1 100 Continue");
    EXPECT_TRUE(asking.closed_within(3s));  // the interim answer does not lift the deadline
}

TEST(Service, MalformedOrOversizedHeadersAreAnsweredAndClosed) {
    // The first case is too large by its field value alone, which already has max_header_bytes
    // characters. In the others a space stands inside a field name, the HTTP version is not a
    // supported one, and "zz" is no hex chunk size.
    struct Case {
        std::string request;
        std::string status;
    } cases[] = {
        {"GET / HTTP/1.1\r\nX-Big: " + std::string(max_header_bytes, 'a') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"GET / HTTP/1.1\r\nBad Field: x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET / HTTP/3.0\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported"},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "HTTP/1.1 400 Bad Request"},
    };
    for (const Case& c : cases) {
        RunningService running(site);
        TestClient client(running.port());
        client.send(c.request);
        auto answer = client.read_response();
        EXPECT_EQ(status_line(answer), c.status);
        EXPECT_NE(answer->find("Connection: close\r\n"), std::string::npos);
        EXPECT_TRUE(client.closed_within(2s));
    }
}

TEST(Service, ConnectionCloseAndHttp10AreHonoured) {
    RunningService running(site);
    TestClient closing(running.port());
    closing.send("GET /sw.js HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(ends_with(closing.read_response(), "self;\n"));
    EXPECT_TRUE(closing.closed_within(2s));

    TestClient old(running.port());
    // HTTP/1.0 closes after the answer unless the client asks otherwise, so no Connection field is
    // needed here.
    old.send("GET /sw.js HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(ends_with(old.read_response(), "self;\n"));
    EXPECT_TRUE(old.closed_within(2s));
}

TEST(Service, HalfAHeaderIsCutAtTheDeadlineWhileOthersAreServed) {
    RunningService running(site, 400ms);
    TestClient slow(running.port());
    TestClient silent(running.port());
    TestClient kept(running.port());
    // The blank line that ends a header is missing, so this request stays unfinished.
    slow.send("GET / HTTP/1.1\r\nHost: 127.0.0.1");
    kept.send("GET /sw.js HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(ends_with(kept.read_response(), "self;\n"));

    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(slow.closed_within(3s));
    EXPECT_TRUE(silent.closed_within(3s));  // from the accept, even with no byte sent
    // The clock starts after the exchange on kept, when part of the 400 ms may already be gone, so
    // the lower limit is only 200 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);

    // An idle keep-alive connection has no header deadline: one accepted after it went
    // idle is cut first. A later request's deadline runs from its first byte.
    TestClient witness(running.port());
    EXPECT_TRUE(witness.closed_within(3s));
    kept.send("GET /__zelvo_alive HTTP/1.1\r\n");
    // The request line has arrived but not the end of the header, so this also shows that a
    // connection which was idle counts as busy from the first part of its next request.
    ASSERT_TRUE(running.wait_until(busy_count(1)));
    kept.send("\r\n");
    EXPECT_EQ(status_line(kept.read_response()), "HTTP/1.1 204 No Content");
}

TEST(Service, GracefulStopClosesIdleConnectionsAndRefusesNewOnes) {
    RunningService running(site);
    TestClient idle(running.port());
    idle.send("GET /sw.js HTTP/1.1\r\n\r\n");
    // The answer must be read in full first; otherwise the stop could meet a request in progress
    // and not an idle connection.
    ASSERT_TRUE(idle.read_response());

    // stop returns true when the connections have ended within the given time.
    EXPECT_TRUE(running.service().stop(2000ms));
    EXPECT_TRUE(idle.closed_within(1s));
    TestClient late(running.port());
    EXPECT_FALSE(late.connected());
}

TEST(Service, GracefulStopWaitsNoLongerThanItsBound) {
    RunningService running(site);
    TestClient busy(running.port());
    busy.send("GET / HTTP/1.1\r\n");  // a request in progress
    ASSERT_TRUE(running.wait_until(busy_count(1)));
    auto start = std::chrono::steady_clock::now();
    // The header is never finished, so the stop runs into its bound and reports that with false.
    EXPECT_FALSE(running.service().stop(300ms));
    auto waited = std::chrono::steady_clock::now() - start;
    // A little below the 300 ms asked for, to allow for timer differences; the upper limit leaves
    // room for a slow machine.
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 1500ms);
}

TEST(Service, ARequestInProgressMayFinishDuringTheStop) {
    RunningService running(site);
    TestClient busy(running.port());
    busy.send("GET /sw.js HTTP/1.1\r\n");
    ASSERT_TRUE(running.wait_until(busy_count(1)));
    // stop blocks this thread, so another one has to finish the request. It waits for the stopping
    // flag first, which makes sure that the request ends during the stop and not before it.
    std::thread finisher([&] {
        running.wait_until([](const ServiceCounts& n) { return n.stopping; });
        busy.send("\r\n");
    });
    EXPECT_TRUE(running.service().stop(2000ms));
    finisher.join();
    auto answer = busy.read_response();
    EXPECT_TRUE(ends_with(answer, "self;\n"));
    // An HTTP/1.1 connection would normally stay open; during a stop the answer must announce that
    // it closes.
    EXPECT_NE(answer->find("Connection: close\r\n"), std::string::npos);
}

TEST(Service, TheListenerRefusesASecondHolder) {
    RunningService running(site);
    asio::io_context io;
    asio::ip::tcp::acceptor second(io);
    // The returned error code converts to true on failure: the port is still held by the running
    // service.
    EXPECT_TRUE(open_listener(real_platform(), second, running.port()));
}

// Short bounds, so each rule shows within a second.
ServiceBounds short_bounds() {
    // The bounds not set here keep their defaults.
    ServiceBounds b;
    b.keep_alive_idle = 300ms;
    b.write_stall = 300ms;
    return b;
}

TEST(ServiceBounds, AnIdleKeepAliveConnectionIsClosedAfterItsIdleTime) {
    RunningService running(site, short_bounds());
    TestClient client(running.port());
    client.send("GET /__zelvo_alive HTTP/1.1\r\n\r\n");
    EXPECT_EQ(status_line(client.read_response()), "HTTP/1.1 204 No Content");
    client.send("GET /__zelvo_alive HTTP/1.1\r\n\r\n");  // within the idle time: served
    EXPECT_EQ(status_line(client.read_response()), "HTTP/1.1 204 No Content");
    // No third request is sent, so the idle time of 300 ms runs out and the service closes the
    // connection.
    EXPECT_TRUE(client.closed_within(1500ms));
}

TEST(ServiceBounds, AReaderThatTakesNothingIsCutAndHoldsUpNoStop) {
    // Larger than every socket buffer between us, so the write must wait for the reader.
    static const std::string large(64 << 20, 'x');
    // 64 << 20 bytes are 64 MiB. The client sends its request and reads nothing, so the write
    // stops making progress and the write_stall bound of 300 ms cuts it.
    RunningService running(Site{large, files}, short_bounds());
    TestClient never_reads(running.port());
    never_reads.send("GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(running.wait_until([](const ServiceCounts& n) { return n.cut == 1; }));
    // Nothing is left in progress: the stalled answer was given up.
    EXPECT_TRUE(running.service().stop(100ms));
}

TEST(ServiceBounds, AtTheCapAnIdleConnectionMakesRoomElseAcceptingWaits) {
    ServiceBounds bounds;
    bounds.max_connections = 2;
    RunningService running(site, bounds);
    TestClient idle_a(running.port()), idle_b(running.port());
    // Both connections get an answer first, because only one that has been answered and is now
    // idle may be closed for a newcomer.
    for (TestClient* c : {&idle_a, &idle_b}) {
        c->send("GET /__zelvo_alive HTTP/1.1\r\n\r\n");
        EXPECT_EQ(status_line(c->read_response()), "HTTP/1.1 204 No Content");
    }
    TestClient newcomer(running.port());
    newcomer.send("GET /sw.js HTTP/1.1\r\n\r\n");
    EXPECT_EQ(status_line(newcomer.read_response()), "HTTP/1.1 200 OK");

    // Two requests in progress fill the cap: a third waits until one of them ends.
    TestClient busy_a(running.port()), busy_b(running.port());
    // The two places are held by idle connections at this point, the newcomer among them. Each of
    // the two unfinished requests takes one of those places.
    busy_a.send("GET / HTTP/1.1\r\n");
    busy_b.send("GET / HTTP/1.1\r\n");
    ASSERT_TRUE(running.wait_until(busy_count(2)));
    TestClient waiting(running.port());
    waiting.send("GET /sw.js HTTP/1.1\r\n\r\n");
    // Five accepted (both idle ones made room): the sixth waits in the listen queue.
    EXPECT_TRUE(running.wait_until([](const ServiceCounts& n) { return n.accept_paused && n.accepted == 5; }));
    // Ends the first request and asks for the connection to be closed, which frees a place so that
    // the waiting client is accepted and served.
    busy_a.send("Connection: close\r\n\r\n");
    EXPECT_EQ(status_line(busy_a.read_response()), "HTTP/1.1 200 OK");
    EXPECT_EQ(status_line(waiting.read_response()), "HTTP/1.1 200 OK");
}

// A fresh connection was never answered: its request may be on its way, so it is
// not closed to make room, however long the newcomer has to wait.
TEST(ServiceBounds, AtTheCapAFreshConnectionKeepsItsPlace) {
    ServiceBounds bounds;
    bounds.max_connections = 1;
    RunningService running(site, bounds);
    TestClient fresh(running.port());
    // The connection must be accepted before the newcomer comes, so that it is the one holding the
    // only place.
    ASSERT_TRUE(running.wait_until([](const ServiceCounts& n) { return n.accepted == 1; }));
    TestClient newcomer(running.port());
    newcomer.send("GET /sw.js HTTP/1.1\r\n\r\n");
    // Either outcome ends the wait. If the fresh connection were closed, the read below would fail
    // soon instead of this line waiting until its time runs out.
    ASSERT_TRUE(running.wait_until([](const ServiceCounts& n) { return n.accept_paused || n.closed > 0; }));
    fresh.send("GET /__zelvo_alive HTTP/1.1\r\n\r\n");
    EXPECT_EQ(status_line(fresh.read_response()), "HTTP/1.1 204 No Content");
    EXPECT_EQ(status_line(newcomer.read_response()), "HTTP/1.1 200 OK");  // once the first was answered
}

TEST(ServiceBounds, TheCapFollowsTheDescriptorLimit) {
    // The rows fit this rule: 64 descriptors are left for other uses and the cap stays at 256, so
    // 300 gives 236 and 1024 gives 256. From 128 down half the limit is used, but at least 1, so 2
    // gives 1 and 0 still gives 1. Without a known limit the cap is 256.
    struct Case {
        std::optional<std::uint64_t> limit;
        std::size_t cap;
    } cases[] = {
        {std::nullopt, 256}, {1024, 256}, {300, 236}, {129, 65}, {128, 64}, {2, 1}, {1, 1}, {0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(connection_cap(c.limit), c.cap) << (c.limit ? std::to_string(*c.limit) : "no limit");
    }
}

// Connections whose bodies never come hold every place; a ping still gets through,
// and one of them gives up its place for it.
TEST(ServiceBounds, BodiesThatNeverComeCannotKeepAPingOut) {
    ServiceBounds bounds;
    bounds.max_connections = 4;
    RunningService running(site, bounds);
    // Held by pointer so that the clients stay alive, and their connections open, until the end of
    // the test.
    std::vector<std::unique_ptr<TestClient>> pinning;
    for (int i = 0; i < 4; ++i) {
        pinning.push_back(std::make_unique<TestClient>(running.port()));
        // Ten bytes are announced and none sent, so each of these requests stays in progress.
        pinning.back()->send("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n");
    }
    ASSERT_TRUE(running.wait_until(busy_count(4)));
    for (const char* path : {"/__zelvo_alive", "/__zelvo_identity"}) {
        TestClient ping(running.port());
        ping.send(std::string("GET ") + path + " HTTP/1.1\r\n\r\n");
        // The first 11 characters, "HTTP/1.1 20", fit both good answers: 204 for the first path
        // and 200 for the second.
        EXPECT_EQ(status_line(ping.read_response()).substr(0, 11), "HTTP/1.1 20") << path;
    }
    EXPECT_TRUE(running.wait_until([](const ServiceCounts& n) { return n.closed >= 2; }));
}

#ifdef __linux__
// The service runs in this process: its end of a connection is one of our descriptors.
std::vector<int> accepted_sockets(std::uint16_t port) {
    std::vector<int> found;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return found;
    while (dirent* entry = ::readdir(dir)) {
        int fd = std::atoi(entry->d_name);
        struct stat info {};
        // The entries "." and ".." must be skipped by name, since atoi would turn them into
        // descriptor 0. Descriptors that are not sockets, such as the one opened to read this
        // folder, are left out by the type check.
        if (entry->d_name[0] == '.' || ::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
        sockaddr_in local{}, peer{};
        socklen_t size = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 || local.sin_family != AF_INET) continue;
        // getsockname has written the actual length into size, so it is set again before the next
        // call.
        size = sizeof peer;
        // An accepted socket has the service's port as its local port, while the client's end has
        // it as its peer's. The listener has that local port too but no peer, so getpeername fails
        // for it.
        if (ntohs(local.sin_port) == port && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0) {
            found.push_back(fd);
        }
    }
    ::closedir(dir);
    return found;
}

// With Nagle's rule the last partial segment of every answer would wait for the
// reader's acknowledgement of the rest.
TEST(Service, ConnectionsSendWithoutDelay) {
    RunningService running(site);
    TestClient client(running.port());
    client.send("GET /sw.js HTTP/1.1\r\n\r\n");
    // Reading the answer first makes sure that the connection has been accepted and set up before
    // the descriptors are searched.
    ASSERT_EQ(status_line(client.read_response()), "HTTP/1.1 200 OK");

    std::vector<int> accepted = accepted_sockets(running.port());
    // One client, so exactly one accepted socket; more would mean that the search let through
    // something else.
    ASSERT_EQ(accepted.size(), 1u);
    int on = 0;
    socklen_t size = sizeof on;
    ASSERT_EQ(::getsockopt(accepted[0], IPPROTO_TCP, TCP_NODELAY, &on, &size), 0);
    // The option reads as non-zero when it is on; the exact value does not matter.
    EXPECT_NE(on, 0);
}
#endif

}  // namespace
}  // namespace zelvo
