/*
 * Checks how the launcher tells a running copy of itself from any other holder of a port. The head
 * of an HTTP answer is first judged as plain text, with no socket involved. The whole probe then
 * runs over real sockets, once against a running service and once against a listener that accepts
 * nobody.
 */
#include "probe.h"

#include <gtest/gtest.h>

#include <cctype>

#include "constants.h"
#include "fakes/running_service.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// tolower is undefined for negative values, so each char goes through unsigned char first.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST(IdentityAnswer, MatchesStatusAndTheExactValue) {
    // The cases are cut from the real value. "ZELVO_LIGHT_2_0_" is 16 characters long, so
    // substr(16) puts the rest of the value behind a different beginning of that length.
    const std::string ours(identity_value);
    struct Case {
        const char* why;
        std::string head;
        bool expected;
    } cases[] = {
        {"ours", "HTTP/1.1 200 OK\r\nX-Zelvo-App: " + ours + "\r\n\r\n", true},
        {"name in any case", "HTTP/1.1 200 OK\r\nx-zelvo-app: " + ours + "\r\n\r\n", true},
        {"the first value counts", "HTTP/1.0 200 OK\r\nX-ZELVO-App: " + ours + "\r\nX-Zelvo-App: other\r\n\r\n", true},
        {"first value is another", "HTTP/1.1 200 OK\r\nX-Zelvo-App: other\r\nX-Zelvo-App: " + ours + "\r\n\r\n", false},
        {"no reason phrase", "HTTP/1.1 200\r\nX-Zelvo-App: " + ours + "\r\n\r\n", true},
        {"another release", "HTTP/1.1 200 OK\r\nX-Zelvo-App: ZELVO_LIGHT_2_0_" + ours.substr(16) + "\r\n\r\n", false},
        {"value in lower case", "HTTP/1.1 200 OK\r\nX-Zelvo-App: " + lower(ours) + "\r\n\r\n", false},
        {"value with more after it", "HTTP/1.1 200 OK\r\nX-Zelvo-App: " + ours + "X\r\n\r\n", false},
        {"value cut short", "HTTP/1.1 200 OK\r\nX-Zelvo-App: " + ours.substr(0, 22) + "\r\n\r\n", false},
        {"no header", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n", false},
        {"value only in the body", "HTTP/1.1 200 OK\r\n\r\nX-Zelvo-App: " + ours + "\r\n", false},
        {"status 204", "HTTP/1.1 204 No Content\r\nX-Zelvo-App: " + ours + "\r\n\r\n", false},
        {"status 2000", "HTTP/1.1 2000 OK\r\nX-Zelvo-App: " + ours + "\r\n\r\n", false},
        {"not HTTP", "SSH-2.0-OpenSSH\r\nX-Zelvo-App: " + ours + "\r\n\r\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_identity_answer(c.head), c.expected) << c.why;
}

TEST(Probe, FindsARunningServiceAndNothingElse) {
    const WebFile files[] = {{"index.html", "x"}};
    testing::RunningService running(Site{"x", files});
    EXPECT_TRUE(is_existing_zelvo(running.port(), 900ms));
    EXPECT_EQ(running.activity().last(), 1000);  // the probe is no activity
    // The clock moves on between the probes: had the second one counted as activity, last() would
    // now be 5000 and not 1000.
    running.now = 5000;
    EXPECT_TRUE(is_existing_zelvo(running.port(), 900ms));
    EXPECT_EQ(running.activity().last(), 1000);
}

TEST(Probe, GivesUpOnAHolderThatNeverAnswers) {
    asio::io_context io;
    asio::ip::tcp::acceptor silent(io);
    // The kernel completes connections for a listening socket by itself, so the probe gets
    // connected and then waits for an answer that does not come.
    ASSERT_FALSE(open_listener(real_platform(), silent, 0));  // listens, never accepts
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(is_existing_zelvo(silent.local_endpoint().port(), 300ms));
    // Well above the 300 ms limit, to allow for a slow machine, yet low enough to show that the
    // wait is bounded.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
}

}  // namespace
}  // namespace zelvo
