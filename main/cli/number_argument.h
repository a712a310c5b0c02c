// Whole numbers as the command line gives them: decimal digits only, no sign, no space.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kx::cli {

enum class LeadingZeros { Allowed, Refused };

// The number `text` spells when it lies in least..most; nothing for anything else (an
// empty text, a sign, a non-digit, a value outside the range however many digits it has,
// a leading zero when refused).
std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t least,
                                             std::int64_t most,
                                             LeadingZeros zeros = LeadingZeros::Allowed);

}  // namespace kx::cli
