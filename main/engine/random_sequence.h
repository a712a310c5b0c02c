// The deterministic random sequence every kernel loads its data from, so that every run
// on every machine works on exactly the same numbers.
#pragma once

#include <cstdint>

namespace kx {

// Generator state: randw[0] the newest value, randw[1] the one before (13 and 117 at start).
extern std::int32_t randw[2];

// Next value of the sequence; a non-zero argument restarts it first.
std::int32_t randnum(std::int32_t lngval);
// randnum(0) remainder num, truncating: in -(num-1) .. num-1.
std::int32_t randwc(std::int32_t num);
// |randwc(num)|: in 0 .. num-1.
std::uint32_t abs_randwc(std::uint32_t num);

}  // namespace kx
