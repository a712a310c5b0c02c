// Each mapping keeps its length in a header page-aligned ahead of the block, so a
// block can be released from its start address alone.
#include "platform/work_memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/fault_injection.h"

namespace platform {
namespace {

constexpr std::size_t kHeader = 64;  // keeps the block 64-byte aligned

// The free top the C heap keeps for itself: glibc's free() gives the main heap's top
// back once it passes the trim threshold (128 KiB by default) and then keeps the top pad
// (128 KiB by default), so a top below twice that is the library's own working margin.
constexpr std::size_t kTopKept = 256 * 1024;

}  // namespace

void* MapPages(std::size_t bytes) {
    if (fault::ShouldFail(fault::Point::Allocation)) return nullptr;
    if (bytes > SIZE_MAX - kHeader) return nullptr;
    std::size_t total = bytes + kHeader;
    void* base = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    *static_cast<std::size_t*>(base) = total;
    return static_cast<char*>(base) + kHeader;
}

void UnmapPages(void* block) {
    if (!block) return;
    char* base = static_cast<char*>(block) - kHeader;
    ::munmap(base, *reinterpret_cast<std::size_t*>(base));
}

// glibc has no call that trims only the heap's end: malloc_trim() also discards every
// whole free page inside the heap, in every arena, and the next allocations that reuse
// those chunks fault them in again. So the heap is trimmed only when its end holds more
// free memory than the library keeps for itself: the top (mallinfo2's keepcost) plus the
// small freed chunks not yet merged into it (fsmblks). Most releases then leave the heap
// alone; a trim that does run gives back the heap's end, as a compaction would.
void TrimHeap() {
    const struct mallinfo2 heap = ::mallinfo2();
    if (heap.keepcost + heap.fsmblks > kTopKept) ::malloc_trim(0);
}

}  // namespace platform
