/*
 * Asks a port on the listen address for one path and reads the answer's head to tell whether an
 * instance already serves there. is_existing_zelvo joins two halves: fetch_head does the timed
 * network exchange, and the text functions, which touch no socket, judge what came back. Those
 * functions return views into the head they were given, so that string must outlive the result.
 */
#include "probe.h"

#include <string>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/write.hpp>

#include "constants.h"
#include "http_request.h"

namespace zelvo {
namespace {

std::string_view next_line(std::string_view& text) {
    // Without a newline the whole rest is the line and text becomes empty, which is what ends the
    // caller's loop.
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool is_status_200(std::string_view status_line) {
    // "HTTP/1.x 200" followed by a blank and a reason phrase, or nothing.
    if (status_line.size() < 12 || status_line.substr(0, 7) != "HTTP/1." || status_line[8] != ' ') return false;
    // In "HTTP/1.1 200 OK" the code fills positions 9 to 11 and the blank is at 12, so "HTTP/1.1
    // 2000" is refused.
    return status_line.substr(9, 3) == "200" && (status_line.size() == 12 || status_line[12] == ' ');
}

}  // namespace

std::optional<std::string_view> field_of_200_answer(std::string_view response_head, std::string_view name) {
    std::string_view rest = response_head;
    if (!is_status_200(next_line(rest))) return std::nullopt;
    while (!rest.empty()) {
        std::string_view line = next_line(rest);
        if (line.empty()) break;
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        if (iequals(line.substr(0, colon), name)) return trim_blanks(line.substr(colon + 1));
    }
    return std::nullopt;
}

bool is_identity_answer(std::string_view response_head) {
    // A missing field is nullopt, which compares unequal to any value, so it needs no test of its
    // own.
    return field_of_200_answer(response_head, identity_header) == identity_value;
}

bool is_existing_zelvo(std::uint16_t port, std::chrono::milliseconds timeout) {
    std::optional<std::string> head = fetch_head(port, identity_path, timeout);
    return head && is_identity_answer(*head);
}

std::optional<std::string> fetch_head(std::uint16_t port, std::string_view target, std::chrono::milliseconds timeout) {
    using asio::ip::tcp;
    asio::io_context io;
    tcp::socket socket(io);
    const std::string request = "GET " + std::string(target) + " HTTP/1.1\r\nHost: " + std::string(listen_host) + ":" +
                                std::to_string(port) + "\r\nConnection: close\r\n\r\n";
    std::string head;
    bool answered = false;
    tcp::endpoint endpoint(asio::ip::make_address_v4(listen_host), port);

    socket.async_connect(endpoint, [&](std::error_code connect_error) {
        if (connect_error) return;
        asio::async_write(socket, asio::buffer(request), [&](std::error_code write_error, std::size_t) {
            if (write_error) return;
            // The buffer's limit makes the read fail when no blank line comes within
            // max_header_bytes, so a peer cannot grow head without end.
            asio::async_read_until(socket, asio::dynamic_buffer(head, max_header_bytes), "\r\n\r\n",
                                   [&](std::error_code read_error, std::size_t n) {
                                       if (read_error) return;
                                       // The read may have taken in bytes of the body too; n ends
                                       // just after the blank line, so the rest is cut off.
                                       head.resize(n);
                                       answered = true;
                                   });
        });
    });
    // The handlers refer to locals of this function, which works because they run only inside this
    // call. It returns early once the chain ends, by success or error; at the timeout answered is
    // still false.
    io.run_for(timeout);
    std::error_code ignored;
    socket.close(ignored);
    if (!answered) return std::nullopt;
    return head;
}

}  // namespace zelvo
