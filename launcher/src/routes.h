// The route set of the HTTP service as a pure function from a parsed request to
// an answer. The activity clock is injected so tests can watch the last activity.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http_request.h"
#include "web_files.h"

namespace zelvo {

// The last activity, in milliseconds of the injected clock (the launcher's is the
// platform's steady clock), shared without a lock between the request handlers
// (writers) and the idle loop (reader).
class Activity {
public:
    explicit Activity(std::function<std::int64_t()> clock) : clock_(std::move(clock)), last_activity_(clock_()) {}

    void touch() { last_activity_.store(clock_(), std::memory_order_relaxed); }
    std::int64_t last() const { return last_activity_.load(std::memory_order_relaxed); }
    std::int64_t now() const { return clock_(); }

private:
    static_assert(std::atomic<std::int64_t>::is_always_lock_free);
    std::function<std::int64_t()> clock_;
    std::atomic<std::int64_t> last_activity_;
};

// What the service serves: the page bytes (read once at start) and the file tree;
// the folders on a disk where the bytes may be held for sending, best first; and the
// page's Content-Security-Policy (none sent when empty).
struct Site {
    std::string_view page;
    std::span<const WebFile> files;
    std::span<const std::string> body_folders = {};
    std::string_view policy = {};
    // The hand-over key (handover.h); none: the proof route answers 404.
    std::string_view handover_key = {};
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string_view body;  // points into static or embedded storage
    bool close = false;     // the connection must not be reused
};

// Answers one request. Never touches the network; HEAD is handled by the writer.
Response handle_request(const Request& request, const Site& site, Activity& activity);

// The answer to a request header that could not be parsed.
Response error_response(HeadStatus status);

// Status line and fields ready to write. Every field name goes out in canonical
// capitalisation; Content-Length is added where the status carries a body, and
// every answer forbids type sniffing.
std::string serialize_head(const Response& response, int request_minor_version, bool keep_alive);

// "x-zelvo-APP" -> "X-Zelvo-App".
std::string canonical_header_name(std::string_view name);

std::string_view content_type_for(std::string_view file_name, std::string_view bytes);

// Has a body (only 1xx, 204 and 304 answers have none).
bool status_has_body(int status);

// The served file of that exact name (case-sensitive), or nullptr.
const WebFile* find_web_file(std::span<const WebFile> files, std::string_view name);

}  // namespace zelvo
