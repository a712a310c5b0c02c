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

void TrimHeap() { ::malloc_trim(0); }

}  // namespace platform
