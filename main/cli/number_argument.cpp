/*
 * Reads text made up only of decimal digits into a number from `least` to `most` inclusive; a
 * sign, a space or empty text gives nullopt.
 */
#include "main/cli/number_argument.h"

namespace kx::cli {

std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t least,
                                             std::int64_t most, LeadingZeros zeros) {
    if (text.empty() || least < 0 || least > most) return std::nullopt;
    // A lone "0" still passes; "07" does not.
    if (zeros == LeadingZeros::Refused && text.size() > 1 && text[0] == '0') return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // With `most` 5 and digit 7, (5 - 7) / 10 truncates to 0, so the division alone would let
        // 7 through.
        const int digit = c - '0';
        // Stops before the value could pass `most`, so no digit string overflows.
        if (digit > most || value > (most - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (value < least) return std::nullopt;
    return value;
}

}  // namespace kx::cli
