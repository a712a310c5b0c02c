// Fuzzes the two pipe messages with any bytes: a 56-byte timing record and a 4-byte
// command decode to values that encode back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "main/videolink/times_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= kx::kTimesSize) {
        const kx::TIMES t = kx::DecodeTimes(data);
        if (std::memcmp(kx::EncodeTimes(t).data(), data, kx::kTimesSize) != 0) __builtin_trap();
    }
    for (std::size_t at = 0; at + kx::kCommandSize <= size; at += kx::kCommandSize) {
        const std::int32_t command = kx::DecodeCommand(data + at);
        if (std::memcmp(kx::EncodeCommand(command).data(), data + at, kx::kCommandSize) != 0)
            __builtin_trap();
    }
    return 0;
}
