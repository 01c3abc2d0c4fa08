// Answer bodies over real loopback sockets: lasting bodies (the page, the files)
// go out without copying where the platform allows it, and whatever the path,
// a reader that is slower than the socket's buffer gets every byte in order.
#include "body_sender.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include "fakes/running_service.h"
#include "server.h"

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace zelvo {

void PrintTo(BodyStore store, std::ostream* out) {
    static constexpr const char* names[] = {"copied", "memory_file", "disk_file"};
    *out << names[static_cast<int>(store)];
}

namespace {

using namespace std::chrono_literals;
using asio::ip::tcp;

#ifdef __linux__
constexpr bool zero_copy_platform = true;
#else
constexpr bool zero_copy_platform = false;
#endif

// Bytes that never repeat at a short period, so a resumed send that starts from
// the wrong offset cannot go unnoticed.
std::string pattern(std::size_t size, std::uint32_t seed) {
    std::string out(size, '\0');
    std::uint32_t x = seed;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return out;
}

// A folder of the test's own in the working folder (the build tree, on a disk),
// removed with all it holds at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        static int count = 0;
        path_ = std::filesystem::current_path() /
                ("body-sender-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
                 std::to_string(++count));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path() const { return path_.string(); }
    bool empty() const { return std::filesystem::is_empty(path_); }

    // False where the working folder itself lies in memory: no disk to test with.
    bool on_disk() const {
#ifdef __linux__
        struct statfs info {};
        return ::statfs(path_.c_str(), &info) == 0 && info.f_type != TMPFS_MAGIC && info.f_type != RAMFS_MAGIC;
#else
        return true;
#endif
    }

private:
    std::filesystem::path path_;
};

// A head of exactly size bytes, so that where it meets the body in a file can be
// put on either side of a page boundary.
std::string head_of_size(std::size_t size) {
    const std::string start = "HTTP/1.1 200 OK\r\nX-Pad: ";
    const std::string end = "\r\n\r\n";
    return start + std::string(size - start.size() - end.size(), 'p') + end;
}

// A client with a tiny receive window that takes its first bytes slowly: the
// server's socket buffer fills up and the sender must wait and resume.
class SlowReader {
public:
    explicit SlowReader(tcp::endpoint server) : socket_(io_) {
        socket_.open(tcp::v4());
        socket_.set_option(asio::socket_base::receive_buffer_size(4096));
        socket_.connect(server);
    }

    tcp::socket& socket() { return socket_; }

    // Reads exactly size bytes, or less when the connection ends; the first ones a
    // little at a time with pauses.
    std::string read(std::size_t size) {
        std::string out;
        std::array<char, 64 * 1024> chunk;
        while (out.size() < size) {
            bool slow = slow_reads_left_ > 0;
            std::size_t want = std::min<std::size_t>(slow ? 1024 : chunk.size(), size - out.size());
            std::size_t n = read_some(asio::buffer(chunk.data(), want));
            if (n == 0) break;
            out.append(chunk.data(), n);
            if (slow) {
                --slow_reads_left_;
                std::this_thread::sleep_for(2ms);
            }
        }
        return out;
    }

    // The head byte by byte, without pauses: they are kept for bodies.
    std::string read_head() {
        std::string head;
        char byte;
        while (!head.ends_with("\r\n\r\n") && read_some(asio::buffer(&byte, 1)) == 1) head += byte;
        return head;
    }

    // Waits until more than size bytes have come, taking none of them: the window
    // the reader offers stays as the sender left it.
    void wait_for_more_than(std::size_t size) {
        std::vector<char> seen(size + 1);
        std::error_code ec;
        while (!ec && socket_.receive(asio::buffer(seen), asio::socket_base::message_peek, ec) <= size) {
        }
    }

    // Resets the connection at once, as a browser that is closed mid-answer.
    void abort() {
        socket_.set_option(asio::socket_base::linger(true, 0));
        socket_.close();
    }

private:
    // 0 on close or error. A sender that stalls holds the test until its time limit.
    std::size_t read_some(asio::mutable_buffer into) {
        std::error_code ec;
        std::size_t got = socket_.read_some(into, ec);
        return ec ? 0 : got;
    }

    asio::io_context io_;
    tcp::socket socket_;
    int slow_reads_left_ = 40;
};

// One server-side connection with a small send buffer, served by its own thread.
class Connection {
public:
    Connection() : acceptor_(io_, {asio::ip::make_address_v4("127.0.0.1"), 0}), server_(io_) {
        reader_ = std::make_unique<SlowReader>(acceptor_.local_endpoint());
        acceptor_.accept(server_);
        server_.set_option(asio::socket_base::send_buffer_size(4096));
    }

    ~Connection() {
        if (thread_.joinable()) thread_.join();
    }

    SlowReader& reader() { return *reader_; }

    // Waits for the peer's reset and takes it off the socket, as a read would.
    void take_reset() {
        std::array<char, 16> chunk;
        std::error_code ec;
        server_.read_some(asio::buffer(chunk), ec);
    }

    // Returns once the first send has gone as far as the socket let it and waits for
    // room: until the reader reads, nothing more happens on the connection.
    void wait_until_first_send_waits() { first_send_waits_.get_future().wait(); }

    // Queues the sends in order on the server thread; the future holds one result each.
    std::future<std::vector<bool>> send(BodySender& sender,
                                        std::vector<std::pair<std::string_view, std::string_view>> answers) {
        auto results = std::make_shared<std::promise<std::vector<bool>>>();
        auto future = results->get_future();
        asio::co_spawn(io_, run(sender, std::move(answers)), [results](std::exception_ptr e, std::vector<bool> r) {
            if (e) r.clear();
            results->set_value(std::move(r));
        });
        thread_ = std::thread([this] { io_.run(); });
        return future;
    }

private:
    asio::awaitable<std::vector<bool>> run(BodySender& sender,
                                           std::vector<std::pair<std::string_view, std::string_view>> answers) {
        std::vector<bool> results;
        for (auto [head, body] : answers) {
            // Runs on this thread right after the send below has started.
            if (results.empty()) asio::post(io_, [this] { first_send_waits_.set_value(); });
            results.push_back(co_await sender.send(server_, head, body));
        }
        co_return results;
    }

    asio::io_context io_;
    tcp::acceptor acceptor_;
    tcp::socket server_;
    std::unique_ptr<SlowReader> reader_;
    std::promise<void> first_send_waits_;
    std::thread thread_;
};

TEST(BodySender, LastingBodiesAreKnownByTheirPlaceNotByEqualBytes) {
    const std::string page = pattern(200 * 1024, 1);
    const std::string icon = pattern(900, 2);
    const std::string same_bytes_elsewhere = page;
    const std::string_view lasting[] = {page, icon, page};  // the page twice: "/" and "/index.html"
    BodySender sender(lasting);

    struct Case {
        const char* what;
        std::string_view body;
        bool without_copy;
    } cases[] = {
        {"the page", page, zero_copy_platform},
        {"an icon", icon, zero_copy_platform},
        {"equal bytes at another place", same_bytes_elsewhere, false},
        {"the start of the page only", std::string_view(page).substr(0, 1000), false},
        {"the page from its second byte", std::string_view(page).substr(1), false},
        {"no body (HEAD)", std::string_view(page).substr(0, 0), false},
        {"an answer text", "404 page not found\n", false},
    };
    for (const Case& c : cases) EXPECT_EQ(sender.sends_without_copy(c.body), c.without_copy) << c.what;
}

TEST(BodySender, EachBodyIsHeldInTheFirstFolderOnADiskThatTakesItElseInMemory) {
    ScratchFolder disk;
    if (!disk.on_disk()) GTEST_SKIP() << "the working folder lies in memory";
    ScratchFolder holder;
    const std::string not_a_folder = holder.path() + "/a-file";
    { std::ofstream(not_a_folder) << "x"; }
    const std::string missing = holder.path() + "/missing";
    const std::string page = pattern(300 * 1024, 7);
    const std::string icon = pattern(5000, 8);

    using Folders = std::vector<std::string>;
    struct Case {
        const char* what;
        Folders folders;
        BodyStore expected;
    } cases[] = {
        {"no folder", {}, BodyStore::memory_file},
        {"a folder on a disk", {disk.path()}, BodyStore::disk_file},
        {"a missing folder", {missing}, BodyStore::memory_file},
        {"a file in the folder's place", {not_a_folder}, BodyStore::memory_file},
        {"a memory file system: a sealed memory file is better", {"/dev/shm"}, BodyStore::memory_file},
        {"a file system that takes no unnamed file", {"/proc"}, BodyStore::memory_file},
        {"the next folder after one that fails", {missing, "/proc", disk.path()}, BodyStore::disk_file},
    };
    for (const Case& c : cases) {
        const LastingAnswer lasting[] = {{"HTTP/1.1 200 OK\r\n\r\n", page}, {"", icon}};
        BodySender sender(lasting, c.folders);
        BodyStore expected = zero_copy_platform ? c.expected : BodyStore::copied;
        EXPECT_EQ(sender.store_of(page), expected) << c.what;
        EXPECT_EQ(sender.store_of(icon), expected) << c.what << " (a body without a head)";
        // Unnamed: nothing shows in the folder, and nothing is left there afterwards.
        EXPECT_TRUE(disk.empty()) << c.what;
    }
}

TEST(BodySender, ThePreparedHeadAndAnyOtherHeadReachAReaderWithTheWholeBody) {
    ScratchFolder disk;
    const std::string page = pattern(1024 * 1024 + 3, 9);
    const std::string other_head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        std::size_t head_size;
    } cases[] = {
        {"on a disk, a short head", {disk.path()}, 60},
        {"on a disk, a head of one page", {disk.path()}, 4096},
        {"on a disk, a head a byte over one page", {disk.path()}, 4097},
        {"in memory, a short head", {}, 60},
        {"in memory, a head a byte over one page", {}, 4097},
    };
    for (const Case& c : cases) {
        const std::string prepared = head_of_size(c.head_size);
        const LastingAnswer lasting[] = {{prepared, page}};
        BodySender sender(lasting, c.folders);
        Connection connection;
        // The prepared head around another head and a HEAD answer: whichever way
        // an answer leaves, it starts at its own first byte.
        auto results =
            connection.send(sender, {{prepared, page}, {other_head, page}, {prepared, {}}, {prepared, page}});
        SlowReader& reader = connection.reader();
        EXPECT_EQ(reader.read_head(), prepared) << c.what;
        EXPECT_TRUE(reader.read(page.size()) == page) << c.what << ": first page differs";
        EXPECT_EQ(reader.read_head(), other_head) << c.what;
        EXPECT_TRUE(reader.read(page.size()) == page) << c.what << ": page after another head differs";
        EXPECT_EQ(reader.read_head(), prepared) << c.what << ": HEAD";
        EXPECT_EQ(reader.read_head(), prepared) << c.what;
        EXPECT_TRUE(reader.read(page.size()) == page) << c.what << ": last page differs";
        EXPECT_EQ(results.get(), (std::vector<bool>{true, true, true, true})) << c.what;
    }
}

TEST(BodySender, ASlowReaderGetsEveryAnswerWholeAndInOrder) {
    const std::string page = pattern(3 * 1024 * 1024, 3);
    const std::string_view lasting[] = {page};
    BodySender sender(lasting);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n";
    const std::string small_head = "HTTP/1.1 404 Not Found\r\nContent-Length: 19\r\n\r\n";
    const std::string head_only = "HTTP/1.1 200 OK\r\nContent-Length: 3145728\r\n\r\n";

    Connection connection;
    // The page twice around a copied answer and a HEAD: every send of a held body
    // starts from its own first byte.
    auto results =
        connection.send(sender, {{head, page}, {small_head, "404 page not found\n"}, {head_only, {}}, {head, page}});
    SlowReader& reader = connection.reader();
    EXPECT_EQ(reader.read_head(), head);
    EXPECT_TRUE(reader.read(page.size()) == page) << "first page differs";
    EXPECT_EQ(reader.read_head(), small_head);
    EXPECT_EQ(reader.read(19), "404 page not found\n");
    EXPECT_EQ(reader.read_head(), head_only);
    EXPECT_EQ(reader.read_head(), head);
    EXPECT_TRUE(reader.read(page.size()) == page) << "second page differs";
    EXPECT_EQ(results.get(), (std::vector<bool>{true, true, true, true}));
}

TEST(BodySender, AReaderThatGoesAwayMidBodyFailsThatSendOnly) {
    const std::string page = pattern(4 * 1024 * 1024, 4);
    const std::string_view lasting[] = {page};
    BodySender sender(lasting);
    const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
    {
        Connection connection;
        auto results = connection.send(sender, {{head, page}, {head, page}});
        // The head and the start of the body have come, and the sender waits for room
        // that only the reader can make; then the reader goes away. (Under Wine a reset
        // that comes while a send is being resumed is lost and that send never ends,
        // so the reset must find the send waiting, as it does here.)
        connection.reader().wait_for_more_than(head.size());
        connection.wait_until_first_send_waits();
        connection.reader().abort();
        // Still here: the broken pipe did not end the process.
        EXPECT_EQ(results.get(), (std::vector<bool>{false, false}));
    }
    // The reset taken already, as when it comes in the middle of one long send:
    // the next send meets a closed pipe, which must not raise a signal that ends us.
    {
        Connection connection;
        connection.reader().abort();
        connection.take_reset();
        EXPECT_EQ(connection.send(sender, {{"", page}}).get(), std::vector<bool>{false});
    }
    // A failed connection is no reason to give up the path for everyone else.
    EXPECT_EQ(sender.sends_without_copy(page), zero_copy_platform);
    Connection next;
    auto results = next.send(sender, {{head, page}});
    EXPECT_EQ(next.reader().read_head(), head);
    EXPECT_TRUE(next.reader().read(page.size()) == page);
    EXPECT_EQ(results.get(), std::vector<bool>{true});
}

// The service itself: a page and a file larger than any socket buffer, pipelined
// with a HEAD and an HTTP/1.0 request, to a client that reads slowly; with the
// files on a disk and in memory.
TEST(BodySender, TheServiceSendsThePageAndAFileByteForByte) {
    const std::string page = pattern(5 * 1024 * 1024, 5);
    const std::string icon = pattern(1024 * 1024 + 7, 6);
    const WebFile files[] = {{"icon-512.png", icon}, {"index.html", page}, {"sw.js", "self;\n"}};
    ScratchFolder disk;
    const std::vector<std::string> on_disk{disk.path()};
    for (std::span<const std::string> folders : {std::span<const std::string>{}, std::span(on_disk)}) {
        SCOPED_TRACE(folders.empty() ? "in memory" : "on a disk");
        testing::RunningService running(Site{page, files, folders});

        SlowReader reader({asio::ip::make_address_v4("127.0.0.1"), running.port()});
        std::string requests =
            "GET /?v=21 HTTP/1.1\r\n\r\n"
            "HEAD /index.html HTTP/1.1\r\n\r\n"
            "GET /icon-512.png HTTP/1.1\r\n\r\n"
            "GET /sw.js HTTP/1.1\r\n\r\n"
            "GET / HTTP/1.0\r\n\r\n";
        asio::write(reader.socket(), asio::buffer(requests));

        std::string page_head = reader.read_head();
        EXPECT_TRUE(page_head.starts_with("HTTP/1.1 200 OK\r\n")) << page_head;
        EXPECT_NE(page_head.find("Content-Length: 5242880\r\n"), std::string::npos) << page_head;
        EXPECT_TRUE(reader.read(page.size()) == page) << "page differs";

        std::string head_answer = reader.read_head();
        EXPECT_NE(head_answer.find("Content-Length: 5242880\r\n"), std::string::npos) << head_answer;

        std::string icon_head = reader.read_head();  // right after the HEAD's blank line: no body was sent
        EXPECT_TRUE(icon_head.starts_with("HTTP/1.1 200 OK\r\n")) << icon_head;
        EXPECT_NE(icon_head.find("Content-Type: image/png\r\n"), std::string::npos) << icon_head;
        EXPECT_TRUE(reader.read(icon.size()) == icon) << "icon differs";

        std::string script_head = reader.read_head();
        EXPECT_NE(script_head.find("Content-Length: 6\r\n"), std::string::npos) << script_head;
        EXPECT_EQ(reader.read(6), "self;\n");

        // Not the head prepared for the page: this one closes the connection.
        std::string closing_head = reader.read_head();
        EXPECT_EQ(closing_head, page_head.substr(0, page_head.size() - 2) + "Connection: close\r\n\r\n");
        EXPECT_TRUE(reader.read(page.size()) == page) << "page over HTTP/1.0 differs";
        EXPECT_EQ(reader.read(1), "") << "bytes after the last answer";
    }
}

}  // namespace
}  // namespace zelvo
