// The request side of the small HTTP/1.1 layer: finding and parsing a request
// header in the bytes read so far, and skipping a request body without keeping it.
// Pure functions and state machines: no sockets here, so all of it is unit-tested
// and fuzzed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

// Bound on the bytes of one request header (request line, fields, final empty
// line). Past it the request is answered 431 instead of buffering on.
inline constexpr std::size_t max_header_bytes = 64 * 1024;

// No route reads a request body: a larger one than this is refused (413) and the
// connection closed, instead of being read to its end.
inline constexpr std::uint64_t max_body_bytes = 4 * 1024;

struct HeaderField {
    std::string name;   // as sent
    std::string value;  // surrounding blanks removed
};

enum class BodyFraming { none, length, chunked };

struct Request {
    std::string method;
    std::string target;  // the request-target as sent
    std::string path;    // its path, still percent-encoded
    std::string query;   // after '?', without it
    bool has_query = false;
    int minor_version = 1;  // HTTP/1.x
    std::vector<HeaderField> fields;
    BodyFraming framing = BodyFraming::none;
    std::uint64_t content_length = 0;
    bool keep_alive = true;
    bool expect_continue = false;
    // Both Transfer-Encoding and Content-Length: the body is read as chunked and the
    // connection is closed afterwards, so a disagreeing peer cannot smuggle a request.
    bool close_after = false;

    // The first field of that name, compared without regard to case; nullptr if none.
    const std::string* field(std::string_view name) const;
};

enum class HeadStatus {
    incomplete,  // no complete header yet: read more
    complete,
    bad_request,            // 400
    body_too_large,         // 413: Content-Length above max_body_bytes
    too_large,              // 431
    not_implemented,        // 501: a transfer coding other than chunked
    version_not_supported,  // 505
};

struct HeadResult {
    HeadStatus status = HeadStatus::incomplete;
    std::size_t consumed = 0;  // bytes of the header, when complete
    Request request;
};

// Looks for a complete request header at the start of buffer. scan_from lets a
// caller that appends data skip bytes already searched for the header's end.
HeadResult parse_request_head(std::string_view buffer, std::size_t limit = max_header_bytes, std::size_t scan_from = 0);

// Offset just past the empty line that ends the header, or npos. Leading empty
// lines before the request line are skipped, as clients may send them.
std::size_t find_head_end(std::string_view buffer, std::size_t scan_from = 0);

// ASCII letters compared without regard to case; every other byte as it is.
bool iequals(std::string_view a, std::string_view b);
bool starts_with_icase(std::string_view text, std::string_view prefix);

// Without the blanks (spaces and tabs) at either end.
std::string_view trim_blanks(std::string_view text);

// Consumes a request body from successive reads without storing it. A chunked
// body whose data grows past limit fails with too_large().
class BodyDiscarder {
public:
    BodyDiscarder(BodyFraming framing, std::uint64_t content_length, std::uint64_t limit = max_body_bytes);

    // Takes body bytes from the front of data and returns how many it took; the
    // rest belongs to the next request.
    std::size_t feed(std::string_view data);
    bool done() const { return state_ == State::done; }
    bool failed() const { return state_ == State::failed; }
    bool too_large() const { return failed() && data_bytes_ > limit_; }

private:
    enum class State { size_line, data, data_end, trailer, done, failed };
    std::size_t feed_chunked(std::string_view data);
    void finish_size_line();
    void finish_trailer_line();

    State state_;
    bool chunked_ = false;
    std::uint64_t remaining_ = 0;
    std::uint64_t limit_;
    std::uint64_t data_bytes_ = 0;  // of all chunks so far
    std::string line_;              // the chunk-size or trailer line being collected
    std::size_t trailer_bytes_ = 0;
};

}  // namespace zelvo
