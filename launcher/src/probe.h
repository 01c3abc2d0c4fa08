// The single-instance probe: does a running instance of this release hold the port?
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

// True exactly when the answer's status is 200 and its first "X-Zelvo-App" field
// (name in any case) is the identity value, all 23 characters. Pure, for tests.
bool is_identity_answer(std::string_view response_head);

// GET of the identity path on 127.0.0.1:port over a direct connection, the whole
// exchange bounded by timeout. Every failure gives false.
bool is_existing_zelvo(std::uint16_t port, std::chrono::milliseconds timeout);

// The head of the answer to a GET of target on 127.0.0.1:port over a direct
// connection, the whole exchange bounded by timeout; nullopt on any failure.
std::optional<std::string> fetch_head(std::uint16_t port, std::string_view target, std::chrono::milliseconds timeout);

// The value of the first field of that name (in any case) in an answer's head,
// blanks around it removed; nullopt when the status is not 200 or there is none.
std::optional<std::string_view> field_of_200_answer(std::string_view response_head, std::string_view name);

}  // namespace zelvo
