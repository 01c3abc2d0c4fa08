// SHA-256 and HMAC-SHA-256, for the proof that a running instance holds the
// user's hand-over key. Small and checked against the published test vectors.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zelvo {

using Digest = std::array<unsigned char, 32>;

class Sha256 {
public:
    Sha256();
    void update(std::span<const unsigned char> bytes);
    void update(std::string_view text);
    Digest finish();  // the object is spent afterwards

private:
    void compress(const unsigned char* block);

    std::array<std::uint32_t, 8> state_;
    std::array<unsigned char, 64> block_{};
    std::size_t used_ = 0;      // bytes waiting in block_
    std::uint64_t length_ = 0;  // bytes hashed in all
};

Digest sha256(std::string_view text);
Digest hmac_sha256(std::span<const unsigned char> key, std::string_view message);

// Lower-case hex of the bytes.
std::string to_hex(std::span<const unsigned char> bytes);

// Compares every byte whatever the first difference, so the time taken tells
// nothing of how much of a guess was right. Texts of different lengths differ.
bool equal_in_constant_time(std::string_view a, std::string_view b);

}  // namespace zelvo
