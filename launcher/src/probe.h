// The single-instance probe: does a running instance of this release hold the port?
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace zelvo {

// True exactly when the answer's status is 200 and its first "X-Zelvo-App" field
// (name in any case) is the identity value, all 23 characters. Pure, for tests.
bool is_identity_answer(std::string_view response_head);

// GET of the identity path on 127.0.0.1:port over a direct connection, the whole
// exchange bounded by timeout. Every failure gives false.
bool is_existing_zelvo(std::uint16_t port, std::chrono::milliseconds timeout);

}  // namespace zelvo
