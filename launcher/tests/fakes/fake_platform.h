// In-memory stand-ins for the operating system and the clock.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lifecycle.h"
#include "platform.h"

namespace zelvo::testing {

struct StartedProcess {
    std::string program;
    std::vector<std::string> args;
    bool search_path = false;
};

struct CreatedFolder {
    std::string path;
    unsigned mode = 0;
};

class FakePlatform : public Platform {
public:
    std::map<std::string, std::string> variables;
    std::map<std::string, PathStatus> paths;
    std::set<std::string> failing_paths;    // the status query itself fails
    std::set<std::string> refused_folders;  // making this one folder fails
    char separator = '/';                   // the path rules the folder walk follows
    bool root = false;
    bool fail_folders = false;
    bool fail_start = false;
    // The owner of the port's listener as each look-up finds it, in turn; the last
    // answer repeats.
    std::vector<bool> listener_ours = {true};
    mutable std::size_t owner_lookups = 0;
    std::int64_t now = 1'700'000'000;

    std::vector<StartedProcess> started;
    std::vector<CreatedFolder> created;  // what create_folders was asked for
    std::vector<std::string> made;       // the folders the walk made, in order

    void add_file(const std::string& path, bool executable = true) { paths[path] = {PathKind::file, executable}; }
    void add_folder(const std::string& path) { paths[path] = {PathKind::directory, false}; }

    std::optional<std::string> env(std::string_view name) const override;
    std::error_code path_status(const std::string& path, PathStatus& status) const override;
    std::error_code create_folders(const std::string& path, unsigned mode) override;
    std::error_code start_process(const std::string& program, const std::vector<std::string>& args,
                                  bool search_path) override;
    std::int64_t unix_seconds() const override { return now; }
    bool runs_as_root() const override { return root; }
    bool listener_is_ours(std::uint16_t) const override {
        std::size_t i = owner_lookups++;
        return listener_ours.empty() ? false : listener_ours[std::min(i, listener_ours.size() - 1)];
    }

    // The socket services, on records of what was asked.
    std::error_code listener_error;                 // what prepare_listener answers
    std::optional<std::uint64_t> descriptor_limit;  // what raise_descriptor_limit finds
    std::set<NativeSocket> prepared, kept_from_children;
    std::uint64_t acknowledged = 0;  // what bytes_acknowledged reports for any socket
    int memory_returns = 0;

    std::error_code prepare_listener(NativeSocket listener) override {
        prepared.insert(listener);
        return listener_error;
    }
    void keep_from_children(NativeSocket socket) override { kept_from_children.insert(socket); }
    std::uint64_t bytes_acknowledged(NativeSocket) const override { return acknowledged; }
    void return_free_memory() override { ++memory_returns; }
    std::optional<std::uint64_t> raise_descriptor_limit() override { return descriptor_limit; }
};

// Wall clock with sub-second resolution; whole seconds are what the launcher sees.
class FakeClock {
public:
    explicit FakeClock(double start) : seconds_(start) {}
    std::int64_t unix_seconds() const { return static_cast<std::int64_t>(std::floor(seconds_)); }
    void advance(double seconds) { seconds_ += seconds; }
    double seconds() const { return seconds_; }

private:
    double seconds_;
};

// Each tick moves the fake clock by the period plus a lateness, then runs the
// optional hook (a request arriving, the clock being set back...).
class FakeTicker : public Ticker {
public:
    FakeTicker(FakeClock& clock, double period, double lateness = 0.0)
        : clock_(clock), period_(period), lateness_(lateness) {}
    std::function<void(std::int64_t tick)> on_tick;

    void wait_next_tick() override {
        ++ticks_;
        // Ticks are scheduled from the start; lateness delays only this one.
        clock_.advance(period_ + lateness_ - last_lateness_);
        last_lateness_ = lateness_;
        if (on_tick) on_tick(ticks_);
    }

private:
    FakeClock& clock_;
    double period_;
    double lateness_;
    double last_lateness_ = 0.0;
    std::int64_t ticks_ = 0;
};

}  // namespace zelvo::testing
