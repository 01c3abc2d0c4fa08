// The hand-over of a second start to the running instance, proven by a secret of
// the user's: a random key in the user's data folder that only the user may read.
// The second start sends a fresh nonce; the running instance answers with the
// HMAC-SHA-256 of it under the key. The identity value is public, so without
// that proof anyone who holds the port could take the user's window.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "handover_proof.h"
#include "platform.h"

namespace zelvo {

inline constexpr std::string_view key_file_name = "handover.key";
inline constexpr std::size_t key_size = 32;

// The key file in the user's data folder; empty when that folder is not an
// absolute path (no home, no local application-data folder).
std::string key_file_path(const Platform& platform);

// The running instance's key, made at its first start (the data folder too, for
// the user alone); nullopt when it can be neither read nor made.
std::optional<std::string> load_or_create_key(Platform& platform);

// A second start's copy; nullopt when there is none or it is not whole.
std::optional<std::string> load_key(const Platform& platform);

// A fresh nonce in hex; nullopt when the system has no randomness to give.
std::optional<std::string> fresh_nonce(Platform& platform);

// True when an answer's head is 200 and carries the proof of key for nonce,
// compared in constant time.
bool is_proof_answer(std::string_view response_head, std::string_view key, std::string_view nonce);

// Asks the holder of 127.0.0.1:port to prove the key for a fresh nonce, the whole
// exchange bounded by timeout. False on any failure.
bool proves_key(Platform& platform, std::uint16_t port, std::chrono::milliseconds timeout, std::string_view key);

}  // namespace zelvo
