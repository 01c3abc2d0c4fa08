/*
 * Checks three decisions in the life of the launcher: whether to leave the work to an instance
 * that already runs, when to stop for lack of requests, and which folders may hold bodies. Fakes
 * replace the platform, the clock and the ticker, so each table row sets the outside world, runs
 * one function and compares the outcome without any real waiting.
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

TEST(HandOver, OnlyToOurOwnInstanceOfThisRelease) {
    struct Case {
        const char* why;
        // The owner is looked up before the probe and again after it. In the {true, false} row the
        // port changed hands in between, so a good answer no longer counts.
        std::vector<bool> ours;  // owner look-ups in turn
        bool answers;            // the holder answers as this release
        // Expected both as the return value and as something started on the platform; the two must
        // agree.
        bool window;
        bool probed;
    } cases[] = {
        {"our own running instance", {true}, true, true, true},
        {"a stranger's listener is not even asked", {false}, true, false, false},
        {"ours, but another release or no answer", {true}, false, false, true},
        {"the holder changed during the probe", {true, false}, true, false, true},
        {"no owner could be found", {}, true, false, false},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        platform.listener_ours = c.ours;
        bool probed = false;
        // Stands in for the request to the port's holder and records that it was made, because a
        // stranger must not be contacted.
        bool handed = hand_over_if_ours(platform, [&] {
            probed = true;
            return c.answers;
        });
        EXPECT_EQ(handed, c.window) << c.why;
        EXPECT_EQ(!platform.started.empty(), c.window) << c.why;
        EXPECT_EQ(probed, c.probed) << c.why;
    }
}

using testing::FakeTicker;

// Idle time is counted in whole seconds and must exceed 180. From 1000.0 the sixth tick comes at
// 1180, which is 180, and the seventh at 1210 stops the loop. From 1000.999 the sixth falls in
// second 1181, and 1181 - 1000 = 181 is enough.
TEST(IdleLoop, StopsAtTheFirstTickPastTheLimit) {
    struct Case {
        const char* why;
        double start;
        // Lateness does not add up from tick to tick: in the 0.4 row the sixth tick comes at
        // 1180.9, not 1182.9.
        double lateness;        // how late each tick comes, in seconds
        std::int64_t touch_at;  // a request arrives at this tick (0: never)
        double jump_at_first;   // the wall clock is set by this much before the first tick
        std::int64_t expected_ticks;
    } cases[] = {
        {"nothing connects: 180 s at the sixth tick is not more than 180", 1000.0, 0.0, 0, 0.0, 7},
        {"sixth tick when the whole seconds have reached 181", 1000.999, 0.002, 0, 0.0, 6},
        {"half a second late is still 180", 1000.5, 0.4, 0, 0.0, 7},
        {"a request at the third tick moves the stop", 1000.0, 0.0, 3, 0.0, 10},
        {"a request just before the would-be stop", 1000.0, 0.0, 6, 0.0, 13},
        {"clock set forward past the limit", 1000.0, 0.0, 0, 200.0, 1},
        {"clock set back: the stop comes later by as much", 1000.0, 0.0, 0, -60.0, 9},
    };
    for (const Case& c : cases) {
        FakeClock clock(c.start);
        // Activity and ticker share one clock, so a jump of that clock changes the measured idle
        // time as well.
        Activity activity([&clock] { return clock.unix_seconds(); });
        FakeTicker ticker(clock, 30.0, c.lateness);
        // Runs before the loop checks the idle time of that tick. That is why a touch at tick 6
        // (1180) counts and moves the stop to tick 13, at 1390.
        ticker.on_tick = [&](std::int64_t tick) {
            if (tick == 1) clock.advance(c.jump_at_first);
            if (tick == c.touch_at) activity.touch();
        };
        EXPECT_EQ(run_idle_loop(ticker, activity, 180), c.expected_ticks) << c.why;
    }
}

// The cache home is used as it is, while the program's own folder name is added to the data home.
// Each falls back to a place below HOME, and a relative value is treated as if it were not set.
TEST(BodyFolders, CacheFolderThenDataFolderOnlyAbsolute) {
    using Folders = std::vector<std::string>;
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
        // Only names are worked out here; asking for the list must not create a folder.
        EXPECT_TRUE(platform.created.empty()) << c.why;
    }
}

}  // namespace
}  // namespace zelvo
