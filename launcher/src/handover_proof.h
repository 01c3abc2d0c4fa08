// What the hand-over's challenge and answer are made of (handover.h tells the
// whole exchange). Pure, shared by the route that answers and the start that asks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvo {

inline constexpr std::string_view proof_path = "/__zelvo_proof";
inline constexpr std::string_view proof_header = "X-Zelvo-Proof";
inline constexpr std::size_t nonce_size = 32;

// Exactly 2 * nonce_size lower-case hex digits.
bool is_nonce(std::string_view text);

// The proof of a key for a nonce: lower-case hex of the HMAC-SHA-256 of the nonce,
// after a context text that keeps it apart from any other use of the key.
std::string proof_for(std::string_view key, std::string_view nonce);

}  // namespace zelvo
