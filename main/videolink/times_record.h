// The two messages between the main program and the video program: the 4-byte command
// (1 long test, 0 short test) and the 56-byte timing record TIMES, little-endian with no
// header and no padding: the six durations in microseconds as signed 64-bit integers,
// then the two counts as signed 32-bit integers. Both programs use this layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kx {

struct TIMES {
    std::int64_t elapsed1 = 0;    // figure drawing, microseconds
    std::int64_t elapsed2 = 0;    // font scrolling, us
    std::int64_t elapsed3 = 0;    // line and arc drawing, us
    std::int64_t elapsed4 = 0;    // bitmap drawing, us
    std::int64_t elapsed5 = 0;    // window invocation, us
    std::int64_t elapsed6 = 0;    // 3-D rendering, us
    std::int32_t rectcount1 = 0;  // figures drawn in test 1
    std::int32_t rectcount2 = 0;  // lines drawn in test 3
    bool operator==(const TIMES&) const = default;
};

constexpr std::size_t kCommandSize = 4;
constexpr std::size_t kTimesSize = 6 * 8 + 2 * 4;

inline void PutInt32(std::uint8_t* out, std::int32_t value) {
    auto u = static_cast<std::uint32_t>(value);
    for (int b = 0; b < 4; ++b) out[b] = static_cast<std::uint8_t>(u >> (8 * b));
}

inline std::int32_t GetInt32(const std::uint8_t* in) {
    std::uint32_t u = 0;
    for (int b = 0; b < 4; ++b) u |= static_cast<std::uint32_t>(in[b]) << (8 * b);
    return static_cast<std::int32_t>(u);
}

inline void PutInt64(std::uint8_t* out, std::int64_t value) {
    auto u = static_cast<std::uint64_t>(value);
    for (int b = 0; b < 8; ++b) out[b] = static_cast<std::uint8_t>(u >> (8 * b));
}

inline std::int64_t GetInt64(const std::uint8_t* in) {
    std::uint64_t u = 0;
    for (int b = 0; b < 8; ++b) u |= static_cast<std::uint64_t>(in[b]) << (8 * b);
    return static_cast<std::int64_t>(u);
}

inline std::array<std::uint8_t, kCommandSize> EncodeCommand(std::int32_t command) {
    std::array<std::uint8_t, kCommandSize> bytes{};
    PutInt32(bytes.data(), command);
    return bytes;
}

inline std::int32_t DecodeCommand(const std::uint8_t* bytes) {
    return GetInt32(bytes);
}

inline std::array<std::uint8_t, kTimesSize> EncodeTimes(const TIMES& t) {
    std::array<std::uint8_t, kTimesSize> bytes{};
    const std::int64_t durations[6] = {t.elapsed1, t.elapsed2, t.elapsed3,
                                       t.elapsed4, t.elapsed5, t.elapsed6};
    for (int i = 0; i < 6; ++i) PutInt64(bytes.data() + 8 * i, durations[i]);
    PutInt32(bytes.data() + 48, t.rectcount1);
    PutInt32(bytes.data() + 52, t.rectcount2);
    return bytes;
}

inline TIMES DecodeTimes(const std::uint8_t* bytes) {
    TIMES t;
    std::int64_t* durations[6] = {&t.elapsed1, &t.elapsed2, &t.elapsed3,
                                  &t.elapsed4, &t.elapsed5, &t.elapsed6};
    for (int i = 0; i < 6; ++i) *durations[i] = GetInt64(bytes + 8 * i);
    t.rectcount1 = GetInt32(bytes + 48);
    t.rectcount2 = GetInt32(bytes + 52);
    return t;
}

}  // namespace kx
