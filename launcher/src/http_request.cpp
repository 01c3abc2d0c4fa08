#include "http_request.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "number.h"

namespace zelvo {
namespace {

constexpr std::size_t max_chunk_line = 4096;
constexpr std::size_t max_trailer_bytes = max_header_bytes;
constexpr std::uint64_t max_body_length = std::uint64_t{1} << 62;
constexpr std::uint64_t max_chunk_size = (std::uint64_t{1} << 60) - 1;  // 15 hex digits

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_token_char(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_token(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return is_token_char(static_cast<unsigned char>(c)); });
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Field values may hold any byte but the control characters (tab excepted).
bool is_valid_field_value(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return (c < 0x20 && c != '\t') || c == 0x7f;
    });
}

// Bytes allowed in a request-target: no blanks, no control characters.
bool is_valid_target(std::string_view target) {
    return !target.empty() && std::none_of(target.begin(), target.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return c <= 0x20 || c == 0x7f;
    });
}

std::vector<std::string_view> comma_list(std::string_view value) {
    std::vector<std::string_view> items;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t comma = value.find(',', start);
        if (comma == std::string_view::npos) comma = value.size();
        std::string_view item = trim_blanks(value.substr(start, comma - start));
        if (!item.empty()) items.push_back(item);
        start = comma + 1;
    }
    return items;
}

std::size_t skip_leading_empty_lines(std::string_view buffer) {
    std::size_t pos = 0;
    for (;;) {
        if (buffer.substr(pos, 2) == "\r\n") {
            pos += 2;
        } else if (buffer.substr(pos, 1) == "\n") {
            pos += 1;
        } else {
            return pos;
        }
    }
}

bool split_target(Request& request) {
    std::string_view target = request.target;
    std::string_view rest;
    if (target.front() == '/') {
        rest = target;
    } else if (starts_with_icase(target, "http://") || starts_with_icase(target, "https://")) {
        std::string_view after_scheme = target.substr(target.find("//") + 2);
        std::size_t path_start = after_scheme.find_first_of("/?");
        rest = path_start == std::string_view::npos ? std::string_view{} : after_scheme.substr(path_start);
    } else {
        return false;
    }
    std::size_t question = rest.find('?');
    request.path.assign(rest.substr(0, question));
    if (question != std::string_view::npos) {
        request.has_query = true;
        request.query.assign(rest.substr(question + 1));
    }
    if (request.path.empty()) request.path = "/";
    return true;
}

HeadStatus parse_request_line(std::string_view line, Request& request) {
    std::size_t first = line.find(' ');
    std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
        return HeadStatus::bad_request;
    }
    std::string_view method = line.substr(0, first);
    std::string_view target = line.substr(first + 1, second - first - 1);
    std::string_view version = line.substr(second + 1);
    if (!is_token(method) || !is_valid_target(target)) return HeadStatus::bad_request;

    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || !is_digit(version[5]) || version[6] != '.' ||
        !is_digit(version[7])) {
        return HeadStatus::bad_request;
    }
    if (version[5] != '1') return HeadStatus::version_not_supported;
    request.minor_version = version[7] - '0';
    request.method.assign(method);
    request.target.assign(target);
    return split_target(request) ? HeadStatus::complete : HeadStatus::bad_request;
}

HeadStatus parse_field_line(std::string_view line, Request& request) {
    if (line.empty() || is_blank(line.front())) return HeadStatus::bad_request;  // obsolete folding
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return HeadStatus::bad_request;
    std::string_view name = line.substr(0, colon);
    std::string_view value = trim_blanks(line.substr(colon + 1));
    if (!is_token(name) || !is_valid_field_value(value)) return HeadStatus::bad_request;
    request.fields.push_back({std::string(name), std::string(value)});
    return HeadStatus::complete;
}

HeadStatus settle_framing(Request& request) {
    std::vector<std::string_view> codings;
    std::vector<std::string_view> lengths;
    bool has_length_field = false;
    for (const HeaderField& f : request.fields) {
        if (iequals(f.name, "Transfer-Encoding")) {
            auto items = comma_list(f.value);
            codings.insert(codings.end(), items.begin(), items.end());
        } else if (iequals(f.name, "Content-Length")) {
            has_length_field = true;
            auto items = comma_list(f.value);
            lengths.insert(lengths.end(), items.begin(), items.end());
        }
    }
    if (!codings.empty()) {
        if (request.minor_version == 0) return HeadStatus::bad_request;
        if (!iequals(codings.back(), "chunked")) return HeadStatus::not_implemented;
        request.framing = BodyFraming::chunked;
        request.close_after = has_length_field;
        return HeadStatus::complete;
    }
    if (has_length_field) {
        if (lengths.empty()) return HeadStatus::bad_request;
        std::optional<std::uint64_t> length = parse_unsigned(lengths.front(), 10, max_body_length);
        if (!length) return HeadStatus::bad_request;
        for (std::string_view other : lengths) {
            if (other != lengths.front()) return HeadStatus::bad_request;
        }
        if (*length > max_body_bytes) return HeadStatus::body_too_large;
        request.content_length = *length;
        request.framing = *length ? BodyFraming::length : BodyFraming::none;
    }
    return HeadStatus::complete;
}

void settle_connection(Request& request) {
    bool close = false;
    bool keep_alive = false;
    for (const HeaderField& f : request.fields) {
        if (iequals(f.name, "Connection")) {
            for (std::string_view token : comma_list(f.value)) {
                close = close || iequals(token, "close");
                keep_alive = keep_alive || iequals(token, "keep-alive");
            }
        } else if (iequals(f.name, "Expect") && request.minor_version >= 1) {
            request.expect_continue = request.expect_continue || iequals(f.value, "100-continue");
        }
    }
    request.keep_alive = !close && (request.minor_version >= 1 || keep_alive);
}

}  // namespace

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool starts_with_icase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

const std::string* Request::field(std::string_view name) const {
    for (const HeaderField& f : fields) {
        if (iequals(f.name, name)) return &f.value;
    }
    return nullptr;
}

std::size_t find_head_end(std::string_view buffer, std::size_t scan_from) {
    std::size_t start = std::max(skip_leading_empty_lines(buffer), scan_from >= 3 ? scan_from - 3 : 0);
    for (std::size_t i = buffer.find('\n', start); i != std::string_view::npos; i = buffer.find('\n', i + 1)) {
        if (buffer.substr(i + 1, 1) == "\n") return i + 2;
        if (buffer.substr(i + 1, 2) == "\r\n") return i + 3;
    }
    return std::string_view::npos;
}

HeadResult parse_request_head(std::string_view buffer, std::size_t limit, std::size_t scan_from) {
    HeadResult result;
    std::size_t end = find_head_end(buffer, scan_from);
    if (end == std::string_view::npos) {
        result.status = buffer.size() > limit ? HeadStatus::too_large : HeadStatus::incomplete;
        return result;
    }
    if (end > limit) {
        result.status = HeadStatus::too_large;
        return result;
    }
    result.consumed = end;

    std::size_t pos = skip_leading_empty_lines(buffer);
    bool first_line = true;
    while (pos < end) {
        std::size_t line_end = buffer.find('\n', pos);
        std::string_view line = buffer.substr(pos, line_end - pos);
        pos = line_end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) break;  // the final empty line
        if (line.find('\r') != std::string_view::npos) {
            result.status = HeadStatus::bad_request;
            return result;
        }
        HeadStatus status =
            first_line ? parse_request_line(line, result.request) : parse_field_line(line, result.request);
        first_line = false;
        if (status != HeadStatus::complete) {
            result.status = status;
            return result;
        }
    }
    result.status = settle_framing(result.request);
    if (result.status == HeadStatus::complete) settle_connection(result.request);
    return result;
}

BodyDiscarder::BodyDiscarder(BodyFraming framing, std::uint64_t content_length, std::uint64_t limit) : limit_(limit) {
    switch (framing) {
        case BodyFraming::none:
            state_ = State::done;
            break;
        case BodyFraming::length:
            remaining_ = content_length;
            state_ = content_length ? State::data : State::done;
            break;
        case BodyFraming::chunked:
            state_ = State::size_line;
            break;
    }
    chunked_ = framing == BodyFraming::chunked;
}

std::size_t BodyDiscarder::feed(std::string_view data) {
    if (!chunked_) {
        if (state_ != State::data) return 0;
        std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, data.size()));
        remaining_ -= take;
        if (remaining_ == 0) state_ = State::done;
        return take;
    }
    return feed_chunked(data);
}

std::size_t BodyDiscarder::feed_chunked(std::string_view data) {
    std::size_t pos = 0;
    while (pos < data.size() && state_ != State::done && state_ != State::failed) {
        char c = data[pos];
        switch (state_) {
            case State::data: {
                std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, data.size() - pos));
                remaining_ -= take;
                pos += take;
                if (remaining_ == 0) state_ = State::data_end;
                continue;
            }
            case State::data_end:
                ++pos;
                if (c == '\r' && line_.empty()) {
                    line_ = "\r";
                } else if (c == '\n') {
                    line_.clear();
                    state_ = State::size_line;
                } else {
                    state_ = State::failed;
                }
                continue;
            case State::size_line:
            case State::trailer:
                ++pos;
                if (c != '\n') {
                    line_ += c;
                    if (line_.size() > max_chunk_line) state_ = State::failed;
                    continue;
                }
                if (!line_.empty() && line_.back() == '\r') line_.pop_back();
                if (state_ == State::size_line) {
                    finish_size_line();
                } else {
                    finish_trailer_line();
                }
                line_.clear();
                continue;
            case State::done:
            case State::failed:
                break;
        }
    }
    return pos;
}

void BodyDiscarder::finish_size_line() {
    std::string_view line = line_;
    std::size_t digits = count_digits(line, 16);
    std::optional<std::uint64_t> size = parse_unsigned(line.substr(0, digits), 16, max_chunk_size);
    std::string_view rest = trim_blanks(line.substr(digits));
    if (!size || (!rest.empty() && rest.front() != ';') || line.find('\r') != std::string_view::npos) {
        state_ = State::failed;
        return;
    }
    if (*size == 0) {
        state_ = State::trailer;
    } else if (*size > limit_ - data_bytes_) {
        data_bytes_ = limit_ + 1;
        state_ = State::failed;
    } else {
        data_bytes_ += *size;
        remaining_ = *size;
        state_ = State::data;
    }
}

void BodyDiscarder::finish_trailer_line() {
    if (line_.empty()) {
        state_ = State::done;
        return;
    }
    trailer_bytes_ += line_.size();
    if (trailer_bytes_ > max_trailer_bytes) state_ = State::failed;
}

}  // namespace zelvo
