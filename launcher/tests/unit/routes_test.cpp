/*
 * Tests the step from a parsed request to a response, and from a response to its header bytes,
 * with no socket involved. request builds the input, handle_request answers from the fixture site,
 * and fields_of turns the header list into a map to compare. In the routing tables each case has a
 * fresh Clocked, whose time moves from 1000 to 2000 before the call, so the last activity tells
 * whether the request was counted. The ResponseHead tests fix the exact bytes and the closing of
 * error answers.
 */
#include "routes.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "constants.h"

namespace zelvo {
namespace {

// The answer table refers to these entries by index (0 and 1 the icons, 3 the manifest, 4 sw.js),
// so inserting or moving one shifts what the table expects. Each icon is the 8-byte PNG signature
// plus three digits, 11 bytes.
const WebFile fixture_files[] = {
    {"icon-192.png", std::string_view("\x89PNG\r\n\x1a\n192", 11)},
    {"icon-512.png", std::string_view("\x89PNG\r\n\x1a\n512", 11)},
    {"index.html", "<!doctype html><p>page on disk</p>"},
    {"manifest.webmanifest", "{\"name\": \"ZELVO Light\"}\n"},
    {"sw.js", "self.addEventListener('fetch', () => {});\n"},
};
// The page bytes are held apart from the tree: the routes must answer with them.
const Site site{.page = "<!doctype html><p>the page</p>",
                .files = fixture_files,
                .policy = "default-src 'none'; frame-ancestors 'none'"};

// now must stay declared before activity: members are initialised in that order, and activity
// takes its first value, 1000, from the clock while it is constructed. The lambda holds this, so a
// copy's activity would still read the original's clock.
struct Clocked {
    std::int64_t now = 1000;
    Activity activity{[this] { return now; }};
};

// An absent query and an empty one differ: an empty string still sets has_query, which the
// redirect of // to /? depends on.
Request request(std::string method, std::string path, std::optional<std::string> query = std::nullopt) {
    Request r;
    r.method = std::move(method);
    r.path = std::move(path);
    if (query) {
        r.has_query = true;
        r.query = *query;
    }
    return r;
}

// The map drops the order of the fields, and a repeated name keeps its last value; the order is
// covered by the serialize_head checks.
std::map<std::string, std::string> fields_of(const Response& response) {
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : response.fields) out[name] = value;
    return out;
}

using Fields = std::map<std::string, std::string>;
const Fields no_cache_page = {{"Content-Type", "text/html; charset=utf-8"},
                              {"Cache-Control", "no-cache, no-store, must-revalidate"},
                              {"Content-Security-Policy", std::string(site.policy)},
                              {"Referrer-Policy", "no-referrer"}};
const Fields plain_error = {{"Content-Type", "text/plain; charset=utf-8"}};
const Fields script = {{"Content-Type", "text/javascript; charset=utf-8"}};
const Fields plain_file = {{"Content-Type", "text/plain; charset=utf-8"}};
const Fields identity_fields = {{"X-Zelvo-App", std::string(identity_value)},
                                {"Cache-Control", "no-store"},
                                {"Content-Type", "text/plain; charset=utf-8"}};

// Escapes in the path are decoded on the way, so /s%77.js reaches sw.js. Two dots in a row in a
// path that needs no redirect give 400, even in a..b, where they are no parent step. That refusal
// counts as activity, but an escape that cannot be decoded, as in %zz, is refused without
// counting. The identity answer leaves the clock alone too, though just for the exact path: with a
// slash after it the request is a counted 404.
TEST(Routes, AnswerTable) {
    struct Case {
        const char* method;
        const char* path;
        std::optional<std::string> query;
        int status;
        std::string_view body;
        Fields fields;
        bool sets_activity;
    } cases[] = {
        {"GET", "/", std::nullopt, 200, site.page, no_cache_page, true},
        {"GET", "/", "v=21", 200, site.page, no_cache_page, true},
        {"GET", "/index.html", "anything=else", 200, site.page, no_cache_page, true},
        {"POST", "/", std::nullopt, 200, site.page, no_cache_page, true},
        {"GET", "/Index.html", std::nullopt, 404, "404 page not found\n", plain_error, true},
        {"GET", "/web/index.html", std::nullopt, 404, "404 page not found\n", plain_error, true},
        {"GET", "/sw.js", std::nullopt, 200, fixture_files[4].bytes, script, true},
        {"GET", "/icon-192.png", std::nullopt, 200, fixture_files[0].bytes, {{"Content-Type", "image/png"}}, true},
        {"GET", "/icon-512.png", std::nullopt, 200, fixture_files[1].bytes, {{"Content-Type", "image/png"}}, true},
        {"GET", "/manifest.webmanifest", std::nullopt, 200, fixture_files[3].bytes, plain_file, true},
        {"GET", "/sw.js/", std::nullopt, 404, "404 page not found\n", plain_error, true},
        {"GET", "/s%77.js", std::nullopt, 200, fixture_files[4].bytes, script, true},
        {"GET", "/__zelvo_identity", std::nullopt, 200, identity_value, identity_fields, false},
        {"HEAD", "/__zelvo_identity", "x", 200, identity_value, identity_fields, false},
        {"GET", "/__zelvo_identity/", std::nullopt, 404, "404 page not found\n", plain_error, true},
        {"GET", "/__zelvo_identity/x", std::nullopt, 404, "404 page not found\n", plain_error, true},
        {"GET", "/__zelvo_alive", std::nullopt, 204, "", {{"Cache-Control", "no-store"}}, true},
        {"POST", "/__zelvo_alive", std::nullopt, 204, "", {{"Cache-Control", "no-store"}}, true},
        {"DELETE", "/__zelvo_alive", std::nullopt, 204, "", {{"Cache-Control", "no-store"}}, true},
        {"GET", "/__zelvo_alive/", std::nullopt, 404, "404 page not found\n", plain_error, true},
        {"GET", "/%2e%2e/etc/passwd", std::nullopt, 400, "Ongeldig pad\n", plain_error, true},
        {"GET", "/%2E%2E", std::nullopt, 400, "Ongeldig pad\n", plain_error, true},
        {"GET", "/a..b", std::nullopt, 400, "Ongeldig pad\n", plain_error, true},
        {"GET", "/sw..js", std::nullopt, 400, "Ongeldig pad\n", plain_error, true},
        {"GET", "/a/%2e%2e%2fsw.js", std::nullopt, 400, "Ongeldig pad\n", plain_error, true},
        {"GET", "/%zz", std::nullopt, 400, "400 Bad Request\n", plain_error, false},
    };
    for (const Case& c : cases) {
        Clocked clock;
        // Moved after construction: a last activity of 2000 means the request was recorded, 1000
        // that it was not.
        clock.now = 2000;
        Response r = handle_request(request(c.method, c.path, c.query), site, clock.activity);
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        EXPECT_EQ(r.status, c.status);
        // The HEAD row expects the full body too; the connection code leaves it out when sending
        // but needs its size for Content-Length.
        EXPECT_EQ(r.body, c.body);
        // Comparing whole maps makes an unexpected extra field fail as well as a missing one.
        EXPECT_EQ(fields_of(r), c.fields);
        EXPECT_EQ(clock.activity.last(), c.sets_activity ? 2000 : 1000);
    }
}

// Plain dot segments and doubled slashes are resolved into a new Location, unlike the encoded ones
// above, which get 400. For /a/../sw.js with v=21, a and the parent step cancel out and the query
// is put back: /sw.js?v=21. The trailing slash of /x/./y/ survives, and /.. stops at the root.
TEST(Routes, UncleanEncodedPathsRedirectWithQueryAndTouchNothing) {
    struct Case {
        const char* path;
        std::optional<std::string> query;
        std::string location;
    } cases[] = {
        {"/./", std::nullopt, "/"},
        {"/a/../sw.js", "v=21", "/sw.js?v=21"},
        {"//", "", "/?"},
        {"//index.html", "v=21", "/index.html?v=21"},
        {"/__zelvo_alive/.", std::nullopt, "/__zelvo_alive"},
        {"/x/./y/", "a=b&c", "/x/y/?a=b&c"},
        {"/..", std::nullopt, "/"},
    };
    for (const Case& c : cases) {
        Clocked clock;
        clock.now = 2000;
        Response r = handle_request(request("GET", c.path, c.query), site, clock.activity);
        EXPECT_EQ(r.status, 301) << c.path;
        EXPECT_EQ(fields_of(r), (Fields{{"Location", c.location}})) << c.path;
        EXPECT_EQ(clock.activity.last(), 1000) << c.path;
    }
}

// The first three rows carry bytes that say nothing, so the extension decides, in any letter case.
// The webmanifest extension does not decide, and its content reads as text. Sniffing skips the
// blanks before a doctype. The logo's ninth byte is a NUL, so the PNG signature has to win over
// the rule that makes blob binary. Both need an explicit length, as the view would otherwise end
// at the NUL.
TEST(Routes, ContentTypesByExtensionThenBySniffing) {
    struct Case {
        std::string_view name, bytes, type;
    } cases[] = {
        {"sw.js", "x", "text/javascript; charset=utf-8"},
        {"a.PNG", "x", "image/png"},
        {"index.html", "x", "text/html; charset=utf-8"},
        {"manifest.webmanifest", "{\"name\":1}", "text/plain; charset=utf-8"},
        {"page.bin", "  <!DOCTYPE html><p>", "text/html; charset=utf-8"},
        {"logo", std::string_view("\x89PNG\r\n\x1a\n\0", 9), "image/png"},
        {"blob", std::string_view("ab\0cd", 5), "application/octet-stream"},
        {"empty", "", "text/plain; charset=utf-8"},
    };
    for (const Case& c : cases) EXPECT_EQ(content_type_for(c.name, c.bytes), c.type) << c.name;
}

TEST(ResponseHead, CanonicalNamesLengthAndConnection) {
    EXPECT_EQ(canonical_header_name("x-zelvo-APP"), "X-Zelvo-App");
    EXPECT_EQ(canonical_header_name("CONTENT-TYPE"), "Content-Type");
    EXPECT_EQ(canonical_header_name("x-content-type-options"), "X-Content-Type-Options");
    EXPECT_EQ(canonical_header_name("etag"), "Etag");

    Clocked clock;
    Response identity = handle_request(request("GET", "/__zelvo_identity"), site, clock.activity);
    // The arguments after the response are the minor HTTP version and whether the connection stays
    // open. Staying open is the default in 1.1, so no Connection field is written. The response's
    // own fields come first, in their order, then nosniff and the length.
    EXPECT_EQ(serialize_head(identity, 1, true),
              "HTTP/1.1 200 OK\r\nX-Zelvo-App: " + std::string(identity_value) +
                  "\r\nCache-Control: no-store\r\nContent-Type: text/plain; charset=utf-8\r\n"
                  "X-Content-Type-Options: nosniff\r\nContent-Length: 23\r\n\r\n");

    Response alive = handle_request(request("GET", "/__zelvo_alive"), site, clock.activity);
    // A 204 must carry no Content-Length. Closing departs from the 1.1 default, so it has to be
    // stated.
    EXPECT_EQ(serialize_head(alive, 1, false),
              "HTTP/1.1 204 No Content\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
              "Connection: close\r\n\r\n");
    // For a 1.0 client closing is the default, so keep-alive is stated; the status line still says
    // HTTP/1.1.
    EXPECT_EQ(serialize_head(alive, 0, true),
              "HTTP/1.1 204 No Content\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
              "Connection: keep-alive\r\n\r\n");

    Response moved = handle_request(request("GET", "//"), site, clock.activity);
    // Unlike the 204, an empty 301 needs Content-Length: 0, or a client on an open connection
    // could not tell where the answer ends.
    EXPECT_EQ(serialize_head(moved, 1, true),
              "HTTP/1.1 301 Moved Permanently\r\nLocation: /\r\nX-Content-Type-Options: nosniff\r\n"
              "Content-Length: 0\r\n\r\n");
}

TEST(ResponseHead, ErrorAnswersCloseTheConnection) {
    struct Case {
        HeadStatus status;
        int code;
    } cases[] = {{HeadStatus::bad_request, 400},
                 {HeadStatus::too_large, 431},
                 {HeadStatus::not_implemented, 501},
                 {HeadStatus::version_not_supported, 505}};
    for (const Case& c : cases) {
        Response r = error_response(c.status);
        EXPECT_EQ(r.status, c.code);
        // After a head that could not be read, the start of the next request is unknown, so the
        // connection cannot be reused.
        EXPECT_TRUE(r.close);
        EXPECT_FALSE(r.body.empty());
    }
}

}  // namespace
}  // namespace zelvo
