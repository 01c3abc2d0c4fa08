/*
 * Checks when the launcher hands over to a running instance, when it stops for want of requests,
 * and which folders posix_body_folders offers. Each test is a table whose rows run on a fresh
 * FakePlatform, so no row depends on another. Time passes by moving FakeClock, not by waiting, so
 * minutes of idling run at once.
 */
#include "lifecycle.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fakes/fake_platform.h"

namespace zelvo {
namespace {

using testing::FakeClock;
using testing::FakePlatform;

TEST(HandOver, OnlyToAHolderThatProvesTheUsersKey) {
    using enum ListenerOwner;
    // The owner is looked up first, then the identity is asked, then the proof, and a refusal ends
    // the sequence: 0 probes for a stranger, 1 when the identity fails, 2 when both were asked.
    // The last row needs another owner look-up after the probes, since the holder can change while
    // they run.
    struct Case {
        const char* why;
        std::vector<ListenerOwner> owners;  // owner look-ups in turn
        bool answers;                       // the holder answers as this release
        bool proves;                        // and proves the key
        bool window;
        int probes;  // how many of the two were asked
    } cases[] = {
        {"our own running instance", {ours}, true, true, true, 2},
        {"the system cannot name the owner (Wine): the proof decides", {unknown}, true, true, true, 2},
        {"no proof: the identity alone is public", {unknown}, true, false, false, 2},
        {"ours, but no proof (another key, no key)", {ours}, true, false, false, 2},
        {"a stranger's listener is not even asked", {stranger}, true, true, false, 0},
        {"another release or no answer", {ours}, false, true, false, 1},
        {"the holder became a stranger's during the probes", {ours, stranger}, true, true, false, 2},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        platform.owners = c.owners;
        int probes = 0;
        bool handed = hand_over_if_ours(
            platform,
            [&] {
                ++probes;
                return c.answers;
            },
            [&] {
                ++probes;
                return c.proves;
            });
        EXPECT_EQ(handed, c.window) << c.why;
        EXPECT_EQ(!platform.started.empty(), c.window) << c.why;
        EXPECT_EQ(probes, c.probes) << c.why;
    }
}

using testing::FakeTicker;

TEST(IdleLoop, StopsAtTheFirstTickDueMoreThanTheLimitAfterTheLastActivity) {
    // Tick n is due at 30 n seconds, and stopping takes more than 180 s since the last touch.
    // Untouched, tick 6 is exactly at 180 s, so tick 7 stops. A touch at tick 3 (90 s) puts tick 9
    // exactly at the limit, so tick 10 stops. A touch 29.5 s after tick 2 falls at 89.5 s; tick 9
    // at 270 s is 180.5 s later and stops.
    struct Case {
        const char* why;
        std::int64_t lateness_ms;  // how late each tick wakes up
        std::int64_t touch_at;     // a request arrives at this tick (0: never)
        std::int64_t touch_after;  // that many ms after the tick woke up
        std::int64_t wall_jump_s;  // the wall clock is set by this much at the first tick
        std::int64_t expected_ticks;
    } cases[] = {
        {"nothing connects: the tick due at 180 s is not past the limit", 0, 0, 0, 0, 7},
        {"ticks that wake late change nothing", 900, 0, 0, 0, 7},
        {"a request at the third tick moves the stop", 0, 3, 0, 0, 10},
        {"a request just before the would-be stop", 0, 6, 0, 0, 13},
        {"a request 179.5 s before a tick", 0, 3, 500, 0, 10},
        {"a request 180.5 s before a tick is past the limit there", 0, 2, 29500, 0, 9},
        {"wall clock set forward by 200 s: no earlier stop", 0, 0, 0, 200, 7},
        {"wall clock set back by an hour: no later stop", 0, 0, 0, -3600, 7},
        {"wall clock set forward while the page pings", 0, 3, 0, 200, 10},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        FakeClock clock(platform);
        Activity activity = launcher_activity(platform);
        FakeTicker ticker(clock, 30'000, c.lateness_ms);
        ticker.on_tick = [&](std::int64_t tick) {
            // Sets the wall clock alone, which must leave the tick count unchanged: idle time has
            // to be measured on a clock that cannot be set.
            if (tick == 1) clock.wall_seconds += c.wall_jump_s;
            if (tick == c.touch_at) {
                clock.advance_ms(c.touch_after);
                activity.touch();
            }
        };
        EXPECT_EQ(run_idle_loop(ticker, activity, std::chrono::seconds(180)), c.expected_ticks) << c.why;
    }
}

TEST(BodyFolders, CacheFolderThenDataFolderOnlyAbsolute) {
    using Folders = std::vector<std::string>;
    // The cache folder comes first and is used as it is, while the data folder gets a subfolder.
    // Either falls back to HOME by itself, and a relative value counts as absent, so the list can
    // have two, one or no entries.
    struct Case {
        const char* why;
        std::map<std::string, std::string> variables;
        Folders expected;
    } cases[] = {
        {"both named", {{"XDG_CACHE_HOME", "/c"}, {"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}}, {"/c", "/d/ZELVO Light"}},
        {"from the home folder", {{"HOME", "/h"}}, {"/h/.cache", "/h/.local/share/ZELVO Light"}},
        {"relative cache and data homes are ignored",
         {{"XDG_CACHE_HOME", "c"}, {"XDG_DATA_HOME", "d"}, {"HOME", "/h"}},
         {"/h/.cache", "/h/.local/share/ZELVO Light"}},
        {"no home: the cache folder alone", {{"XDG_CACHE_HOME", "/c"}}, {"/c"}},
        {"no home, no cache: nothing relative to wherever we were started", {}, {}},
        {"a relative home counts for nothing", {{"HOME", "h"}}, {}},
    };
    for (const Case& c : cases) {
        testing::FakePlatform platform;
        platform.variables = c.variables;
        EXPECT_EQ(posix_body_folders(platform), c.expected) << c.why;
        // Naming the folders must not create them.
        EXPECT_TRUE(platform.created.empty()) << c.why;
    }
}

}  // namespace
}  // namespace zelvo
