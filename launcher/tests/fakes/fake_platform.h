// In-memory stand-ins for the operating system and the clock.
#pragma once

#include <algorithm>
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
    std::vector<ListenerOwner> owners = {ListenerOwner::ours};
    mutable std::size_t owner_lookups = 0;
    std::int64_t steady_ms = 5'000'000;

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
    std::int64_t steady_milliseconds() const override { return steady_ms; }
    bool runs_as_root() const override { return root; }
    ListenerOwner listener_owner(std::uint16_t) const override {
        std::size_t i = owner_lookups++;
        return owners.empty() ? ListenerOwner::unknown : owners[std::min(i, owners.size() - 1)];
    }

    // Private files live in the map of files too; randomness counts up from a seed.
    std::map<std::string, std::string> private_files;
    std::set<std::string> refused_files;  // making this file fails
    bool no_randomness = false;
    unsigned char next_random = 1;
    std::vector<std::string> told;  // what the user was told

    std::error_code random_bytes(std::span<unsigned char> bytes) override {
        if (no_randomness) return std::make_error_code(std::errc::io_error);
        for (unsigned char& b : bytes) b = next_random++;
        return {};
    }
    std::error_code create_private_file(const std::string& path, std::string_view bytes) override {
        if (refused_files.count(path)) return std::make_error_code(std::errc::permission_denied);
        if (!private_files.emplace(path, std::string(bytes)).second)
            return std::make_error_code(std::errc::file_exists);
        add_file(path, false);
        return {};
    }
    std::error_code read_private_file(const std::string& path, std::string& bytes) const override {
        auto it = private_files.find(path);
        if (it == private_files.end()) return std::make_error_code(std::errc::no_such_file_or_directory);
        bytes = it->second;
        return {};
    }
    void tell_user(std::string_view message) override { told.emplace_back(message); }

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

// The platform's steady clock moved by the fake ticker; a wall clock beside it that
// tests may set as a user or a time service would, which nothing should notice.
class FakeClock {
public:
    explicit FakeClock(FakePlatform& platform) : platform_(platform) {}
    std::int64_t steady_ms() const { return platform_.steady_ms; }
    void advance_ms(std::int64_t ms) { platform_.steady_ms += ms; }
    std::int64_t wall_seconds = 1'700'000'000;

private:
    FakePlatform& platform_;
};

// Ticks scheduled at fixed steps from a start on the steady clock. Each comes
// lateness_ms after its time, then runs the optional hook (a request arriving, the
// wall clock being set...).
class FakeTicker : public Ticker {
public:
    FakeTicker(FakeClock& clock, std::int64_t period_ms, std::int64_t lateness_ms = 0)
        : clock_(clock), start_(clock.steady_ms()), period_(period_ms), lateness_(lateness_ms) {}
    std::function<void(std::int64_t tick)> on_tick;

    std::int64_t wait_next_tick() override {
        ++ticks_;
        const std::int64_t due = start_ + ticks_ * period_;
        clock_.advance_ms(due + lateness_ - clock_.steady_ms());
        if (on_tick) on_tick(ticks_);
        return due;
    }

private:
    FakeClock& clock_;
    std::int64_t start_;
    std::int64_t period_;
    std::int64_t lateness_;
    std::int64_t ticks_ = 0;
};

}  // namespace zelvo::testing
