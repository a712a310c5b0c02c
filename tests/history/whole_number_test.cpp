// A figure as a whole number: truncated toward zero, and none where the double is not
// finite or its whole part does not fit, right at the edges of each type.
#include "main/history/whole_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();
// 2^63 and the largest double below it.
const double kTwo63 = std::ldexp(1.0, 63);
const double kBelowTwo63 = std::nextafter(kTwo63, 0.0);

TEST(WholeNumber, TruncatesWhatFitsAndRefusesTheRest) {
    const struct {
        double value;
        std::optional<long long> whole;
    } cases[] = {
        {16109.9, 16109},
        {-3.7, -3},
        {-0.5, 0},
        {kBelowTwo63, static_cast<long long>(kBelowTwo63)},
        {-kTwo63, std::numeric_limits<long long>::min()},
        {kTwo63, std::nullopt},
        {std::nextafter(-kTwo63, -kInf), std::nullopt},
        {1e34, std::nullopt},
        {-1e300, std::nullopt},
        {kInf, std::nullopt},
        {-kInf, std::nullopt},
        {kNan, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(history::WholeNumber<long long>(c.value), c.whole) << c.value;
}

TEST(WholeNumber, TheEdgesFollowTheType) {
    EXPECT_EQ(history::WholeNumber<std::int32_t>(2147483647.9), 2147483647);
    EXPECT_EQ(history::WholeNumber<std::int32_t>(2147483648.0), std::nullopt);
    EXPECT_EQ(history::WholeNumber<std::int32_t>(-2147483648.9), -2147483647 - 1);
    EXPECT_EQ(history::WholeNumber<std::int32_t>(-2147483649.0), std::nullopt);
    EXPECT_EQ(history::WholeNumber<std::uint32_t>(-0.9), 0u);
    EXPECT_EQ(history::WholeNumber<std::uint32_t>(-1.0), std::nullopt);
    EXPECT_EQ(history::WholeNumber<std::uint32_t>(4294967295.5), 4294967295u);
    EXPECT_EQ(history::WholeNumber<std::uint32_t>(4294967296.0), std::nullopt);
}

}  // namespace
