// Unit-offset float vectors from work memory, shared by the transform, integration and
// matrix tests: vector(nl, nh) gives a pointer p whose elements p[nl]..p[nh] are usable.
// The pointer is offset outside the block it was allocated in, so the arithmetic is
// done on integers to stay defined.
#pragma once

#include <cstdint>

namespace kx {

// A vector from AllocateMemory (nh - nl + 2 floats, one spare below nl). When the memory
// cannot be had: the box "Allocation Error" / "Fatal Memory Exception", a fatal shutdown
// request, and null; the caller must not go on.
float* vector(std::int32_t nl, std::int32_t nh);
// Gives a vector back through FreeMemory (null is ignored).
void free_vector(float* v, std::int32_t nl, std::int32_t nh);

}  // namespace kx
