/*
 * Turns a parsed request into an answer, and an answer into the header text that goes on the wire.
 * handle_request settles the path first, redirecting an unclean one and decoding the rest, then
 * tries the fixed routes and leaves everything else to catch_all, which picks the page or a file.
 * Of these, the alive route and catch_all renew the last activity; redirects, the identity and the
 * proof do not. A response owns its field values but only views its body, so the site's bytes must
 * outlive it.
 */
#include "routes.h"

#include <algorithm>
#include <array>

#include "constants.h"
#include "handover_proof.h"
#include "path.h"

namespace zelvo {
namespace {

constexpr std::string_view text_plain = "text/plain; charset=utf-8";
constexpr std::string_view text_html = "text/html; charset=utf-8";
constexpr std::string_view invalid_path_body = "Ongeldig pad\n";
constexpr std::string_view not_found_body = "404 page not found\n";

// The response keeps just a view of body, so pass a literal or other storage that outlives the
// answer.
Response plain_error(int status, std::string_view body) {
    Response r;
    r.status = status;
    r.fields = {{"Content-Type", std::string(text_plain)}};
    r.body = body;
    return r;
}

Response redirect_to_clean_path(const Request& request) {
    Response r;
    r.status = 301;
    std::string location = clean_url_path(request.path);
    // has_query is asked instead of testing the text, so a query that is present but empty keeps
    // its "?".
    if (request.has_query) location += "?" + request.query;
    r.fields = {{"Location", location}};
    return r;
}

Response identity_answer() {
    Response r;
    r.fields = {{std::string(identity_header), std::string(identity_value)},
                {"Cache-Control", "no-store"},
                {"Content-Type", std::string(text_plain)}};
    r.body = identity_value;
    return r;
}

// Like the identity route it leaves the last activity alone: a start that only
// hands over keeps nothing alive.
Response proof_answer(const Request& request, const Site& site) {
    // The key is tested before the query, so without a key even a malformed nonce gets 404, not
    // 400.
    if (site.handover_key.empty()) return plain_error(404, not_found_body);
    // The whole query string is the nonce, with no name or "=" before it.
    if (!request.has_query || !is_nonce(request.query)) return plain_error(400, "400 Bad Request\n");
    Response r;
    r.fields = {{std::string(identity_header), std::string(identity_value)},
                {std::string(proof_header), proof_for(site.handover_key, request.query)},
                {"Cache-Control", "no-store"},
                {"Content-Type", std::string(text_plain)}};
    // The status stays at its default of 200 and the body stays empty: the proof travels in the
    // head, which is the part fetch_head returns.
    return r;
}

Response alive_answer() {
    Response r;
    r.status = 204;
    r.fields = {{"Cache-Control", "no-store"}};
    return r;
}

Response page_answer(const Site& site) {
    Response r;
    r.fields = {{"Content-Type", std::string(text_html)}, {"Cache-Control", "no-cache, no-store, must-revalidate"}};
    // The policy also keeps the page out of other sites' frames (frame-ancestors).
    if (!site.policy.empty()) r.fields.emplace_back("Content-Security-Policy", std::string(site.policy));
    r.fields.emplace_back("Referrer-Policy", "no-referrer");
    r.body = site.page;
    return r;
}

Response static_answer(const Site& site, std::string_view decoded_path) {
    // The static tree is flat: "/sw.js" names "sw.js"; anything with a further
    // slash or naming no file is not found.
    std::string cleaned = clean_url_path(decoded_path);
    // Drops the leading slash. The name is a view into cleaned, so cleaned has to stay alive until
    // the lookup is over.
    std::string_view name = std::string_view(cleaned).substr(1);
    const WebFile* file = name.find('/') == std::string_view::npos ? find_web_file(site.files, name) : nullptr;
    if (!file) return plain_error(404, not_found_body);
    Response r;
    r.fields = {{"Content-Type", std::string(content_type_for(file->name, file->bytes))}};
    r.body = file->bytes;
    return r;
}

Response catch_all(const Site& site, std::string_view decoded_path, Activity& activity) {
    // Comes before the path is judged, so requests that end in 400 or 404 count as activity too.
    activity.touch();
    // Both names give the page from site.page; a file called "index.html" in the tree is not
    // looked up for them.
    if (decoded_path == "/" || decoded_path == "/index.html") return page_answer(site);
    // Refuses two dots in a row anywhere, not just as a whole segment: "/a..b" gets 400 as well.
    if (decoded_path.find("..") != std::string_view::npos) return plain_error(400, invalid_path_body);
    return static_answer(site, decoded_path);
}

std::string_view status_text(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 413:
            return "Content Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 501:
            return "Not Implemented";
        case 505:
            return "HTTP Version Not Supported";
        // A status without a case above still gives a well-formed status line, but with this
        // phrase, so a new status needs its own case.
        default:
            return "Unknown";
    }
}

bool has_extension(std::string_view name, std::string_view extension) {
    // Without this test the subtraction below would wrap around for a short name and substr would
    // throw.
    if (name.size() < extension.size()) return false;
    std::string_view tail = name.substr(name.size() - extension.size());
    return iequals(tail, extension);
}

// Content sniffing for files whose extension has no type: the markup and image
// signatures that matter, else text or binary by the bytes' look.
std::string_view sniff_content_type(std::string_view bytes) {
    // Only the first 512 bytes are judged; substr shortens the count for smaller files, so an
    // empty one is fine and ends up as plain text.
    bytes = bytes.substr(0, 512);
    std::string_view text = bytes;
    // Leading blanks are skipped for the markup tests only. The PDF and image signatures below
    // must stand at the very first byte.
    while (!text.empty() && std::string_view("\t\n\x0c\r ").find(text.front()) != std::string_view::npos) {
        text.remove_prefix(1);
    }
    static constexpr std::array<std::string_view, 17> html_tags = {
        "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
        "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};
    for (std::string_view tag : html_tags) {
        // The tag must be followed by a blank or ">", so "<p>" matches "<P" but "<pre>" does not.
        // The size test keeps the index after it in range when the text ends right behind the tag.
        if (starts_with_icase(text, tag) && text.size() > tag.size() &&
            (text[tag.size()] == ' ' || text[tag.size()] == '>')) {
            return text_html;
        }
    }
    if (text.starts_with("<?xml")) return "text/xml; charset=utf-8";
    if (bytes.starts_with("%PDF-")) return "application/pdf";
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "image/gif";
    if (bytes.starts_with("\xff\xd8\xff")) return "image/jpeg";
    bool binary = std::any_of(bytes.begin(), bytes.end(), [](char ch) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the first
        // comparison, making UTF-8 text look binary. Tab, line feed, form feed, carriage return
        // and escape (0x1b) are let through as text.
        auto c = static_cast<unsigned char>(ch);
        return c <= 0x08 || c == 0x0b || (c >= 0x0e && c <= 0x1a) || (c >= 0x1c && c <= 0x1f);
    });
    return binary ? "application/octet-stream" : text_plain;
}

}  // namespace

const WebFile* find_web_file(std::span<const WebFile> files, std::string_view name) {
    // The pointer leads into the caller's array, so it is valid as long as that storage is. Of two
    // equal names the first wins.
    auto it = std::find_if(files.begin(), files.end(), [name](const WebFile& f) { return f.name == name; });
    return it == files.end() ? nullptr : &*it;
}

std::string_view content_type_for(std::string_view file_name, std::string_view bytes) {
    struct Entry {
        std::string_view extension, type;
    };
    static constexpr std::array<Entry, 16> table = {{
        {".html", text_html},
        {".htm", text_html},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".avif", "image/avif"},
        {".wasm", "application/wasm"},
        {".pdf", "application/pdf"},
        {".xml", "text/xml; charset=utf-8"},
    }};
    // The extension decides before the content does. Order in the table does not matter, as each
    // entry includes its dot: for "app.mjs" the last three characters are "mjs", not ".js".
    for (const Entry& e : table) {
        if (has_extension(file_name, e.extension)) return e.type;
    }
    return sniff_content_type(bytes);
}

Response handle_request(const Request& request, const Site& site, Activity& activity) {
    // Only the encoded form decides about redirects: "%2e%2e" is a name here and
    // reaches the routes, where it is refused as a dot pair.
    if (!is_clean_url_path(request.path)) return redirect_to_clean_path(request);
    // The routes below compare the decoded path, so an encoded spelling of a route's name reaches
    // the same route. A path that cannot be decoded is refused here.
    std::optional<std::string> decoded = percent_decode(request.path);
    if (!decoded) return plain_error(400, "400 Bad Request\n");
    if (*decoded == identity_path) return identity_answer();
    if (*decoded == proof_path) return proof_answer(request, site);
    if (*decoded == alive_path) {
        // This is what lets an open page hold the service active without fetching anything.
        activity.touch();
        return alive_answer();
    }
    return catch_all(site, *decoded, activity);
}

Response error_response(HeadStatus status) {
    Response r;
    switch (status) {
        case HeadStatus::too_large:
            r = plain_error(431, "431 Request Header Fields Too Large\n");
            break;
        case HeadStatus::body_too_large:
            r = plain_error(413, "413 Content Too Large\n");
            break;
        case HeadStatus::not_implemented:
            r = plain_error(501, "501 Not Implemented\n");
            break;
        case HeadStatus::version_not_supported:
            r = plain_error(505, "505 HTTP Version Not Supported\n");
            break;
        // Takes bad_request and any status without its own case, so the caller gets a complete
        // answer whatever it passes.
        default:
            r = plain_error(400, "400 Bad Request\n");
            break;
    }
    // After a request that failed to parse, the start of the next one in the byte stream is
    // unknown, so the connection cannot be reused.
    r.close = true;
    return r;
}

// serialize_head uses this for Content-Length and the writer for the body itself; both must ask
// the same question or the client would wait for bytes that never come.
bool status_has_body(int status) { return status >= 200 && status != 204 && status != 304; }

std::string canonical_header_name(std::string_view name) {
    std::string out(name);
    bool word_start = true;
    for (char& c : out) {
        if (word_start && c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (!word_start && c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        // Only a hyphen starts a new word, so "ETAG" becomes "Etag". Digits and other characters
        // pass unchanged.
        word_start = c == '-';
    }
    return out;
}

// A HEAD answer announces the length that GET would send; the writer omits the body.
std::string serialize_head(const Response& response, int request_minor_version, bool keep_alive) {
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " ";
    out += status_text(response.status);
    out += "\r\n";
    for (const auto& [name, value] : response.fields) {
        out += canonical_header_name(name) + ": " + value + "\r\n";
    }
    out += "X-Content-Type-Options: nosniff\r\n";
    // An empty body still gets "Content-Length: 0", as on a redirect; without it a client on a
    // kept-alive connection could not tell where the answer ends.
    if (status_has_body(response.status)) {
        out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    }
    // response.close is not looked at here, so the caller must already have worked it into
    // keep_alive.
    if (!keep_alive) {
        out += "Connection: close\r\n";
    } else if (request_minor_version == 0) {
        // HTTP/1.0 closes by default, so staying open has to be said; for HTTP/1.1 it is the
        // default and no field is needed.
        out += "Connection: keep-alive\r\n";
    }
    out += "\r\n";
    return out;
}

}  // namespace zelvo
