// Faults on demand for tests: the n-th allocation, thread creation, affinity call, or
// test-file open, write, read or removal from now on fails. Compiled in only where
// KESTRIX_FAULT_INJECTION is defined (the test builds); in the programs ShouldFail is a
// constant false.
#pragma once

namespace platform::fault {

enum class Point {
    Allocation,
    ThreadCreation,
    Affinity,
    FileOpen,
    FileWrite,
    FileRead,
    FileRemove,
    kCount
};

#ifdef KESTRIX_FAULT_INJECTION
// After `skip` successful calls at `point`, the next `count` calls fail.
void Arm(Point point, int skip, int count = 1);
void DisarmAll();
bool ShouldFail(Point point);
#else
constexpr bool ShouldFail(Point) {
    return false;
}
#endif

}  // namespace platform::fault
