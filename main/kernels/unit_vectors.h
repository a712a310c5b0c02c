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

// Owns one vector(nl, nh) for the scope it lives in and gives it back through
// free_vector. Empty when the memory could not be had (the fatal path has been taken).
class UnitVector {
  public:
    UnitVector(std::int32_t nl, std::int32_t nh) : v_(vector(nl, nh)), nl_(nl), nh_(nh) {}
    ~UnitVector() { free_vector(v_, nl_, nh_); }
    UnitVector(const UnitVector&) = delete;
    UnitVector& operator=(const UnitVector&) = delete;

    explicit operator bool() const { return v_ != nullptr; }
    float* get() const { return v_; }
    float& operator[](std::int32_t i) const { return v_[i]; }

  private:
    float* v_;
    std::int32_t nl_;
    std::int32_t nh_;
};

}  // namespace kx
