// The one reader of whole numbers behind Content-Length, chunk sizes, percent
// escapes and the kernel's socket tables.
#include "number.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

TEST(Number, DigitsOfTheBaseAndNothingElse) {
    // Sets no bound beyond the range of the type itself.
    constexpr std::uint64_t any = UINT64_MAX;
    // most is inclusive: with a bound of 65535 that number passes and 65536 does not. One past
    // UINT64_MAX would wrap to 0 in 64-bit arithmetic and must give no value instead, while a long
    // run of leading zeros is no overflow. Signs, a leading blank and the 0x prefix are refused,
    // though strtoull would take them.
    struct Case {
        const char* why;
        std::string_view text;
        unsigned base;
        std::uint64_t most;
        std::optional<std::uint64_t> expected;
    } cases[] = {
        {"decimal", "12", 10, any, 12},
        {"zero", "0", 10, any, 0},
        {"leading zeros", "00012", 10, any, 12},
        {"many leading zeros", "0000000000000000000000000042", 10, any, 42},
        {"hex either case", "aF", 16, any, 0xaf},
        {"the largest 64-bit value", "18446744073709551615", 10, any, UINT64_MAX},
        {"one past it", "18446744073709551616", 10, any, std::nullopt},
        {"far past it", "99999999999999999999999", 10, any, std::nullopt},
        {"sixteen hex digits", "ffffffffffffffff", 16, any, UINT64_MAX},
        {"seventeen", "10000000000000000", 16, any, std::nullopt},
        {"at the bound", "65535", 10, 65535, 65535},
        {"past the bound", "65536", 10, 65535, std::nullopt},
        {"bound zero", "0", 16, 0, 0},
        {"a digit above bound zero", "5", 16, 0, std::nullopt},
        {"empty", "", 10, any, std::nullopt},
        {"plus sign", "+1", 10, any, std::nullopt},
        {"minus sign", "-1", 10, any, std::nullopt},
        {"leading blank", " 1", 10, any, std::nullopt},
        {"trailing blank", "1 ", 10, any, std::nullopt},
        {"hex prefix", "0x1f", 16, any, std::nullopt},
        {"hex digit in decimal", "1a", 10, any, std::nullopt},
        {"a letter past f", "1g", 16, any, std::nullopt},
        {"decimal point", "1.5", 10, any, std::nullopt},
        {"a NUL inside",
         std::string_view("1\0"
                          "2",
                          3),
         10, any, std::nullopt},
        {"a non-ASCII digit", "\xd9\xa1", 10, any, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_unsigned(c.text, c.base, c.most), c.expected) << c.why;
    }
}

TEST(Number, CountsTheLeadingDigits) {
    // Counting stops at the first character that is no digit of the base. In "1aF;ext" base 16
    // takes 1, a and F and halts at the semicolon, so the e behind it does not count; base 10
    // halts at the a. Text without a leading digit gives 0, as does empty text.
    EXPECT_EQ(count_digits("1aF;ext", 16), 3u);
    EXPECT_EQ(count_digits("1aF;ext", 10), 1u);
    EXPECT_EQ(count_digits(";", 16), 0u);
    EXPECT_EQ(count_digits("", 16), 0u);
}

}  // namespace
}  // namespace zelvo
