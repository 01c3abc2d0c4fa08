// The launcher's main flow: the start sequence in its fixed order, then the idle
// loop. The ticker and the clock are injected so the idle rule runs in tests
// without waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform.h"
#include "routes.h"

namespace zelvo {

// Every time constant of the launcher's life, here and nowhere else. The test
// build of main shortens the first three.
struct Timing {
    std::chrono::milliseconds tick{30000};
    std::chrono::milliseconds idle_limit{180000};
    std::chrono::milliseconds shutdown_bound{2000};
    std::chrono::milliseconds header_timeout{5000};
    std::chrono::milliseconds keep_alive_idle{60000};
    std::chrono::milliseconds write_stall{30000};
    std::chrono::milliseconds probe_timeout{900};
};

class Ticker {
public:
    virtual ~Ticker() = default;
    // Returns at the next tick or later, with the time the tick was due on the
    // activity's clock (milliseconds).
    virtual std::int64_t wait_next_tick() = 0;
    // True once the process was asked to stop (a signal): the idle loop ends at once.
    virtual bool stop_asked() const { return false; }
};

// Ticks at fixed steps on the platform's steady clock from a given start, so slow
// checks do not make it drift. ask_to_stop() ends the current wait early, from any
// thread.
class SteadyTicker : public Ticker {
public:
    SteadyTicker(const Platform& platform, std::int64_t start_ms, std::chrono::milliseconds period);
    std::int64_t wait_next_tick() override;
    bool stop_asked() const override;
    void ask_to_stop();

private:
    const Platform& platform_;
    std::int64_t start_;
    std::int64_t period_;
    std::int64_t ticks_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
};

// The launcher's last activity, on the platform's steady clock: neither a wall
// clock set forward or back nor a suspended computer's sleep moves it.
Activity launcher_activity(const Platform& platform);

// Returns at the first tick that was due more than idle_limit after the last
// activity, or at once when the ticker was asked to stop; returns the number of
// ticks waited. With a ticker started at the first activity and nothing after it,
// that is the tick after the one due exactly at the limit.
std::int64_t run_idle_loop(Ticker& ticker, const Activity& activity, std::chrono::milliseconds idle_limit);

// POSIX: the folders on a disk where the served bytes may be held for sending,
// best first: the user's cache folder (XDG_CACHE_HOME, else ~/.cache), then the
// data folder. Only absolute paths; none is created for this.
std::vector<std::string> posix_body_folders(const Platform& platform);

// What a start that found the port held, and could not hand over, tells the user.
inline constexpr std::string_view port_held_message =
    "ZELVO Light kan niet starten: een ander programma gebruikt poort 38421 op deze computer. "
    "Sluit dat programma of start de computer opnieuw op, en start ZELVO Light daarna opnieuw.";

// A start that found the port held: opens one more window on the holder only when
// it answers as this release and proves that it holds the user's hand-over key,
// and no owner the system names is a stranger, looked at before and after the
// probes so the window goes to the holder that was checked. True when it did.
bool hand_over_if_ours(Platform& platform, const std::function<bool()>& answers_as_this_release,
                       const std::function<bool()>& proves_our_key);

// The whole life of the process, from stamping the last activity to the idle stop or
// the hand-over. Tells the user only of a port held by someone else. port_claimed runs
// as soon as the port is ours (a test build holds still there).
void run_launcher(Platform& platform, const Timing& timing, const std::function<void()>& port_claimed = {});

}  // namespace zelvo
