/*
 * Allocates float arrays addressed from a caller-chosen first index and frees them by undoing the
 * same offset, so both calls must get the same nl.
 */
#include "main/kernels/unit_vectors.h"

#include "main/engine/run_mode.h"
#include "main/engine/support.h"
#include "platform/message_sink.h"

namespace kx {

float* vector(std::int32_t nl, std::int32_t nh) {
    // Widened to 64 bits so extreme bounds cannot overflow; vector(1, 8) gives 9 floats, 36 bytes.
    const std::int64_t count = static_cast<std::int64_t>(nh) - nl + 2;
    int error = 0;
    // Staying below 2^29 floats keeps the byte count under 2^31, within the 32-bit argument.
    void* block = count > 0 && count < (std::int64_t{1} << 29)
                      ? AllocateMemory(static_cast<std::uint32_t>(count * sizeof(float)), &error)
                      : nullptr;
    if (!block) {
        platform::ShowMessage("Allocation Error", "Fatal Memory Exception",
                              platform::MessageIcon::Error);
        RequestFatalShutdown();
        return nullptr;
    }
    // Index nl addresses the second float of the block.
    auto base = reinterpret_cast<std::uintptr_t>(block) + sizeof(float);
    return reinterpret_cast<float*>(
        base - static_cast<std::uintptr_t>(static_cast<std::intptr_t>(nl)) * sizeof(float));
}

void free_vector(float* v, std::int32_t nl, std::int32_t) {
    if (!v) return;
    // Recovers the block's start, the only address FreeMemory may get.
    auto address = reinterpret_cast<std::uintptr_t>(v) +
                   static_cast<std::uintptr_t>(static_cast<std::intptr_t>(nl)) * sizeof(float) -
                   sizeof(float);
    int error = 0;
    FreeMemory(reinterpret_cast<void*>(address), &error);
}

}  // namespace kx
