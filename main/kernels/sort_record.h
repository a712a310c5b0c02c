// The record the two sorts share: their settings, calibration and result.
#pragma once

#include <cstdint>

namespace kx {

struct SortStruct {
    double sortspersec;
    std::uint32_t request_secs;
    std::uint32_t arraysize;
    int adjust;
    std::uint16_t numarrays;
};

}  // namespace kx
