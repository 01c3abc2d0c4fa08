/*
 * Turns digits into unsigned values; counting and parsing both go through digit_value, so they
 * agree on what a digit is.
 */
#include "number.h"

namespace zelvo {

int digit_value(char c, unsigned base) {
    int value = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

std::size_t count_digits(std::string_view text, unsigned base) {
    std::size_t n = 0;
    while (n < text.size() && digit_value(text[n], base) >= 0) ++n;
    return n;
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text, unsigned base, std::uint64_t most) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = digit_value(c, base);
        if (digit < 0) return std::nullopt;
        // The limit is tested before the digit is added: with most 4096 in base 10, 409 takes a 6
        // but not a 7, as (4096 - 7) / 10 is 408.
        const auto d = static_cast<std::uint64_t>(digit);
        // value * base + d > most, asked without overflowing
        if (d > most || value > (most - d) / base) return std::nullopt;
        value = value * base + d;
    }
    return value;
}

}  // namespace zelvo
