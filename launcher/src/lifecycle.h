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
    std::int64_t idle_limit_seconds = 180;
    std::chrono::milliseconds shutdown_bound{2000};
    std::chrono::milliseconds header_timeout{5000};
    std::chrono::milliseconds keep_alive_idle{60000};
    std::chrono::milliseconds write_stall{30000};
    std::chrono::milliseconds probe_timeout{900};
};

class Ticker {
public:
    virtual ~Ticker() = default;
    virtual void wait_next_tick() = 0;
    // True once the process was asked to stop (a signal): the idle loop ends at once.
    virtual bool stop_asked() const { return false; }
};

// Ticks at fixed steps from its creation, so slow checks do not make it drift.
// ask_to_stop() ends the current wait early, from any thread.
class SteadyTicker : public Ticker {
public:
    explicit SteadyTicker(std::chrono::milliseconds period);
    void wait_next_tick() override;
    bool stop_asked() const override;
    void ask_to_stop();

private:
    std::chrono::steady_clock::time_point start_;
    std::chrono::milliseconds period_;
    std::int64_t ticks_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
};

// Returns at the first tick at which more than idle_limit_seconds whole seconds
// have passed since the last activity, or at once when the ticker was asked to
// stop; returns the number of ticks waited.
std::int64_t run_idle_loop(Ticker& ticker, const Activity& activity, std::int64_t idle_limit_seconds);

// POSIX: the folders on a disk where the served bytes may be held for sending,
// best first: the user's cache folder (XDG_CACHE_HOME, else ~/.cache), then the
// data folder. Only absolute paths; none is created for this.
std::vector<std::string> posix_body_folders(const Platform& platform);

// A start that found the port held: opens one more window on the holder only when
// it answers as this release and it is our own, looked at before and after the
// probe so the window goes to the holder that was checked. True when it did.
bool hand_over_if_ours(Platform& platform, const std::function<bool()>& answers_as_this_release);

// The whole life of the process, from stamping the last activity to the idle stop or
// the hand-over. Reports nothing.
void run_launcher(Platform& platform, const Timing& timing);

}  // namespace zelvo
