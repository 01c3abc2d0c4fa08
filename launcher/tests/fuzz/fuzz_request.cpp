// Fuzzes the request reader, the body skipper, the routes and the path rules with
// arbitrary bytes, checking the properties the service relies on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "http_request.h"
#include "path.h"
#include "probe.h"
#include "routes.h"

namespace {

using namespace zelvo;

void require(bool condition) {
    if (!condition) __builtin_trap();
}

const WebFile files[] = {{"index.html", "<p>"}, {"sw.js", "x"}, {"manifest.webmanifest", "{}"}};
const Site site{"<p>", files};

void check_paths(std::string_view input) {
    std::string clean = clean_url_path(input);
    require(!clean.empty() && clean.front() == '/');
    require(clean.find("//") == std::string::npos);  // a redirect never names another host
    require(clean_url_path(clean) == clean);
    for (char separator : {'/', '\\'}) {
        std::string native = clean_path(separator, input);
        require(clean_path(separator, native) == native);
    }
    if (auto decoded = percent_decode(input)) require(decoded->size() <= input.size());
    (void)is_identity_answer(input);
}

void check_response(const Request& request, const Response& response) {
    std::string head = serialize_head(response, request.minor_version, request.keep_alive);
    require(head.find("\r\n\r\n") == head.size() - 4);  // nothing from the request splits the head
    for (const auto& [name, value] : response.fields) {
        require(value.find('\r') == std::string::npos && value.find('\n') == std::string::npos);
        if (name == "Location") require(value.front() == '/' && value.substr(0, 2) != "//");
    }
}

// The body skipper must stop at the same byte however the input is split.
void check_body(const Request& request, std::string_view rest) {
    BodyDiscarder whole(request.framing, request.content_length);
    std::size_t taken_whole = whole.feed(rest);
    require(taken_whole <= rest.size());

    BodyDiscarder pieces(request.framing, request.content_length);
    std::size_t taken = 0;
    while (taken < rest.size() && !pieces.done() && !pieces.failed()) {
        std::size_t n = pieces.feed(rest.substr(taken, 3));
        taken += n;
        if (n < std::min<std::size_t>(3, rest.size() - (taken - n))) break;
    }
    require(pieces.done() == whole.done() && pieces.failed() == whole.failed());
    if (whole.done()) require(taken == taken_whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    check_paths(input);

    HeadResult result = parse_request_head(input, 4096);
    if (result.status == HeadStatus::incomplete) return 0;
    if (result.status != HeadStatus::complete) {
        (void)error_response(result.status);
        return 0;
    }
    require(result.consumed <= input.size() && result.consumed <= 4096);
    // The scan hint the reader passes after a short read must not change the result.
    HeadResult hinted = parse_request_head(input, 4096, result.consumed / 2);
    require(hinted.status == result.status && hinted.consumed == result.consumed);

    Activity activity([] { return std::int64_t{0}; });
    check_response(result.request, handle_request(result.request, site, activity));
    check_body(result.request, input.substr(result.consumed));
    return 0;
}
