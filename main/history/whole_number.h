// A figure as a whole number, the one conversion the listings, the comparison view and
// the reports use for it: a stored figure may be anything another machine wrote (NULL
// read as NaN, 1e34, an infinity), and a cast of such a double to an integer is undefined.
#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace history {

// `value` truncated toward zero, as the report prints whole numbers; none when it is not
// finite or its whole part does not fit in `Int`.
template <typename Int>
std::optional<Int> WholeNumber(double value) {
    static_assert(std::is_integral_v<Int>);
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::trunc(value);
    // Both bounds are powers of two, so they are exact as doubles: [-2^d, 2^d) for a
    // signed type of d value bits, [0, 2^d) for an unsigned one.
    const double above = std::ldexp(1.0, std::numeric_limits<Int>::digits);
    const double lowest = std::is_signed_v<Int> ? -above : 0.0;
    if (whole < lowest || whole >= above) return std::nullopt;
    return static_cast<Int>(whole);
}

}  // namespace history
