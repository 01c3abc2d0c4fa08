#include "lifecycle.h"

#include <cstdlib>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#endif

#include <asio/io_context.hpp>

#include "app_window.h"
#include "constants.h"
#include "handover.h"
#include "path.h"
#include "probe.h"
#include "server.h"
#include "stop_request.h"
#include "web_files.h"

namespace zelvo {

SteadyTicker::SteadyTicker(const Platform& platform, std::int64_t start_ms, std::chrono::milliseconds period)
    : platform_(platform), start_(start_ms), period_(period.count()) {}

// Waited out on the platform's clock, which the waits' own clock may not follow
// through a suspend.
std::int64_t SteadyTicker::wait_next_tick() {
    ++ticks_;
    const std::int64_t due = start_ + ticks_ * period_;
    std::unique_lock lock(mutex_);
    for (std::int64_t left = due - platform_.steady_milliseconds(); left > 0 && !stop_;
         left = due - platform_.steady_milliseconds()) {
        wake_.wait_for(lock, std::chrono::milliseconds(left), [this] { return stop_; });
    }
    return due;
}

bool SteadyTicker::stop_asked() const {
    std::lock_guard lock(mutex_);
    return stop_;
}

void SteadyTicker::ask_to_stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
}

Activity launcher_activity(const Platform& platform) {
    return Activity([&platform] { return platform.steady_milliseconds(); });
}

// The tick's due time, not the moment it came: how late a tick wakes up must not
// decide whether it is the one that stops.
std::int64_t run_idle_loop(Ticker& ticker, const Activity& activity, std::chrono::milliseconds idle_limit) {
    for (std::int64_t ticks = 1;; ++ticks) {
        const std::int64_t due = ticker.wait_next_tick();
        if (ticker.stop_asked() || due - activity.last() > idle_limit.count()) return ticks;
    }
}

std::vector<std::string> posix_body_folders(const Platform& platform) {
    std::vector<std::string> folders;
    // Relative values of XDG_CACHE_HOME are to be ignored, as those of XDG_DATA_HOME.
    if (auto cache_home = platform.env("XDG_CACHE_HOME"); cache_home && cache_home->front() == '/') {
        folders.push_back(*cache_home);
    } else if (auto home = platform.env("HOME"); home && home->front() == '/') {
        folders.push_back(join_path('/', {*home, ".cache"}));
    }
    if (std::string data = posix_local_app_dir(platform); data.front() == '/') folders.push_back(data);
    return folders;
}

namespace {

#ifndef _WIN32
// SIGTERM and SIGINT are taken by one thread of ours, not by a handler: blocked in
// every thread (the service's thread inherits the mask) from before the port is
// claimed, waited for here, and turned into the same stop as the idle one. A signal
// that came in between waits, blocked, for start().
class StopOnSignal {
public:
    StopOnSignal() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGTERM);
        sigaddset(&set_, SIGINT);
        blocked_ = ::pthread_sigmask(SIG_BLOCK, &set_, nullptr) == 0;
    }
    // A start that only hands over serves nothing: a signal ends it at once, as
    // before the port was tried.
    void release() {
        if (blocked_) ::pthread_sigmask(SIG_UNBLOCK, &set_, nullptr);
        blocked_ = false;
    }
    void start(SteadyTicker& ticker) {
        if (!blocked_) return;
        // One that came already is taken here, before the window is opened.
        const timespec now{};
        if (::sigtimedwait(&set_, nullptr, &now) > 0) {
            ticker.ask_to_stop();
            return;
        }
        // Never joined: the process ends while it waits.
        std::thread([set = set_, &ticker] {
            int signal_number = 0;
            while (::sigwait(&set, &signal_number) != 0) {
            }
            ticker.ask_to_stop();
        }).detach();
    }

private:
    sigset_t set_{};
    bool blocked_ = false;
};
#else
class StopOnSignal {
public:
    void release() {}
    void start(SteadyTicker&) {}
};
#endif

[[maybe_unused]] std::vector<std::string> existing_folders(const Platform& platform, std::vector<std::string> folders) {
    std::erase_if(folders, [&](const std::string& folder) {
        PathStatus status;
        return platform.path_status(folder, status) || status.kind != PathKind::directory;
    });
    return folders;
}

// After the graceful stop nothing is left to save: the process ends here instead of
// tearing the I/O layer down, which can wait without end for a send that was
// cancelled but never completes (seen under Wine).
[[noreturn]] void end_process() {
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 0);
#endif
    std::_Exit(0);
}

}  // namespace

bool hand_over_if_ours(Platform& platform, const std::function<bool()>& answers_as_this_release,
                       const std::function<bool()>& proves_our_key) {
    // The identity value is public: anyone holding the port can send it. Only the
    // key's proof tells our own running instance from a stranger's listener, which
    // would otherwise get the user's window and with it the dossier. The owner is a
    // second signal where the system names one.
    auto stranger = [&] { return platform.listener_owner(listen_port) == ListenerOwner::stranger; };
    if (stranger() || !answers_as_this_release() || !proves_our_key() || stranger()) return false;
    open_app(platform, app_address);
    return true;
}

void run_launcher(Platform& platform, const Timing& timing, const std::function<void()>& port_claimed) {
    // Stamped before the port is claimed, so the idle limit runs from the start
    // even when no page ever connects.
    Activity activity = launcher_activity(platform);
    // Both ways of asking to stop are in place before the port is claimed: from the
    // moment it is ours, a stop asked is the clean stop, never lost and never the
    // signal's default end. Before any other thread exists, so each inherits the mask.
    StopOnSignal signals;
    StopRequest stop_request;

    asio::io_context io;
    asio::ip::tcp::acceptor listener(io);
    if (auto error = open_listener(platform, listener, listen_port)) {
        signals.release();
        // Normally another process holds the port: hand over if it is our own instance.
        // The key is read once the holder answers: an instance that serves has made it.
        const bool handed = hand_over_if_ours(
            platform, [&timing] { return is_existing_zelvo(listen_port, timing.probe_timeout); },
            [&] {
                const std::optional<std::string> key = load_key(platform);  // no key, no hand-over
                return key && proves_key(platform, listen_port, timing.probe_timeout, *key);
            });
        if (!handed) platform.tell_user(port_held_message);
        return;
    }
    if (port_claimed) port_claimed();
    stop_request.honour();

    const WebFile* page = find_web_file(web_files(), "index.html");
    if (!page) return;  // the listener closes with it; no window
#ifdef _WIN32
    const std::vector<std::string> body_folders;  // every answer is copied there
#else
    // Chosen before the key makes the data folder: a folder of an earlier start only.
    const std::vector<std::string> body_folders = existing_folders(platform, posix_body_folders(platform));
#endif
    const std::optional<std::string> key = load_or_create_key(platform);
    Site site{page->bytes, web_files(), body_folders, page_policy(), key ? std::string_view(*key) : ""};

    ServiceBounds bounds;
    bounds.header_timeout = timing.header_timeout;
    bounds.keep_alive_idle = timing.keep_alive_idle;
    bounds.write_stall = timing.write_stall;
    SteadyTicker ticker(platform, activity.last(), timing.tick);
    Service service(platform, io, std::move(listener), site, activity, bounds);
    service.start();
    signals.start(ticker);
    if (!ticker.stop_asked()) open_app(platform, app_address);

    run_idle_loop(ticker, activity, timing.idle_limit);
    (void)service.stop(timing.shutdown_bound);
    end_process();
}

}  // namespace zelvo
