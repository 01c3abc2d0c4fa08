#include "handover_proof.h"

#include <span>

#include "sha256.h"

namespace zelvo {

bool is_nonce(std::string_view text) {
    return text.size() == 2 * nonce_size && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string proof_for(std::string_view key, std::string_view nonce) {
    constexpr std::string_view context = "ZELVO Light hand-over\n";
    std::span<const unsigned char> key_bytes(reinterpret_cast<const unsigned char*>(key.data()), key.size());
    return to_hex(hmac_sha256(key_bytes, std::string(context) + std::string(nonce)));
}

}  // namespace zelvo
