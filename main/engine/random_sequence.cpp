/*
 * Produces a repeatable sequence from the two latest values; the state is global and unlocked, so
 * concurrent callers would disturb each other's numbers.
 */
#include "main/engine/random_sequence.h"

namespace kx {

std::int32_t randw[2] = {13, 117};

std::int32_t randnum(std::int32_t lngval) {
    if (lngval != 0) {
        randw[0] = 13;
        randw[1] = 117;
    }
    // Products and sum wrap as signed 32-bit values; computed unsigned to stay defined.
    std::uint32_t sum = static_cast<std::uint32_t>(randw[0]) * 254754u +
                        static_cast<std::uint32_t>(randw[1]) * 529562u;
    // From 13 and 117 the sum is 65270556 and the remainder 298961. A wrapped negative sum gives a
    // negative remainder.
    std::int32_t interm = static_cast<std::int32_t>(sum) % 999563;
    randw[1] = randw[0];
    randw[0] = interm;
    return interm;
}

std::int32_t randwc(std::int32_t num) {
    // num must not be zero.
    return randnum(0) % num;
}

std::uint32_t abs_randwc(std::uint32_t num) {
    std::int32_t value = randwc(static_cast<std::int32_t>(num));
    return static_cast<std::uint32_t>(value < 0 ? -value : value);
}

}  // namespace kx
