// Whole numbers read from protocol and system text: Content-Length, chunk sizes,
// percent escapes, the kernel's socket tables. One reader for all of them, so that
// each refuses the same things: no sign, no blank, no prefix, no overflow.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelvo {

// The value of c as a digit of base 10 or 16 (either case), or -1.
int digit_value(char c, unsigned base);

// How many of text's first characters are digits of the base.
std::size_t count_digits(std::string_view text, unsigned base);

// The value of text when it is one or more digits of the base (leading zeros
// allowed) and nothing else, and at most `most`; nullopt otherwise.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, unsigned base, std::uint64_t most = UINT64_MAX);

}  // namespace zelvo
