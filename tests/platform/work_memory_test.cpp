#include "platform/work_memory.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/fault_injection.h"

TEST(WorkMemory, PagesArriveZeroFilledAndWritable) {
    constexpr std::size_t kBytes = 3 * 4096 + 17;
    auto* block = static_cast<unsigned char*>(platform::MapPages(kBytes));
    ASSERT_NE(block, nullptr);
    for (std::size_t i = 0; i < kBytes; ++i) ASSERT_EQ(block[i], 0) << i;
    block[0] = 1;
    block[kBytes - 1] = 2;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u);
    platform::UnmapPages(block);
    platform::TrimHeap();
}

TEST(WorkMemory, RefusedMappingGivesNull) {
    platform::fault::Arm(platform::fault::Point::Allocation, 0);
    EXPECT_EQ(platform::MapPages(100), nullptr);
    void* next = platform::MapPages(100);
    EXPECT_NE(next, nullptr);
    platform::UnmapPages(next);
    platform::UnmapPages(nullptr);
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnHeap = false;  // the sanitizer's allocator stands in for the C heap
#else
constexpr bool kOwnHeap = true;
#endif

// Whole pages inside [p, p + bytes) and how many of them are resident.
struct PageSpan {
    char* start;
    std::size_t pages;
};

PageSpan InnerPages(void* p, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(page - 1);
    return {reinterpret_cast<char*>(begin), end > begin ? (end - begin) / page : 0};
}

std::size_t ResidentPages(PageSpan span) {
    std::vector<unsigned char> state(span.pages);
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (::mincore(span.start, span.pages * page, state.data()) != 0) return 0;
    std::size_t resident = 0;
    for (unsigned char s : state) resident += s & 1;
    return resident;
}

}  // namespace

// A chunk freed inside the heap keeps its pages through a trim, so the allocation that
// reuses it does not fault them in again.
TEST(HeapTrim, FreeChunkInsideTheHeapKeepsItsPages) {
    if (!kOwnHeap) GTEST_SKIP() << "the C heap is replaced in this build";
    ::malloc_trim(0);  // starts from a heap whose end holds nothing to give back
    constexpr std::size_t kBytes = 64 * 1024;
    void* inner = std::malloc(kBytes);
    void* above = std::malloc(kBytes);  // in use, between the freed chunk and the heap's end
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(above, nullptr);
    ASSERT_LT(inner, above);
    ASSERT_LE(static_cast<char*>(inner) + kBytes, static_cast<char*>(::sbrk(0)))
        << "the chunk is not in the main heap";
    std::memset(inner, 0xA5, kBytes);
    const PageSpan span = InnerPages(inner, kBytes);
    ASSERT_GE(span.pages, 8u);
    std::free(inner);
    ASSERT_EQ(ResidentPages(span), span.pages);

    platform::TrimHeap();
    EXPECT_EQ(ResidentPages(span), span.pages);
    std::free(above);
}

// Free memory that piles up at the heap's end is given back: the heap ends lower after
// the trim.
TEST(HeapTrim, FreeMemoryAtTheHeapsEndGoesBackToTheSystem) {
    if (!kOwnHeap) GTEST_SKIP() << "the C heap is replaced in this build";
    ::malloc_trim(0);
    char* const end_before = static_cast<char*>(::sbrk(0));
    // Small chunks stay in the heap's free lists when freed, unmerged into its top, so
    // free() itself leaves them at the end of the heap.
    constexpr std::size_t kChunks = 40000, kChunk = 100;
    std::vector<void*> chunks(kChunks);
    for (void*& c : chunks) {
        c = std::malloc(kChunk);
        ASSERT_NE(c, nullptr);
        std::memset(c, 1, kChunk);
    }
    // The first few freed go to the thread's cache, which holds them as in use: those are
    // the lowest, so they do not stand between the others and the heap's top.
    for (void* c : chunks) std::free(c);
    char* const end_grown = static_cast<char*>(::sbrk(0));
    ASSERT_GE(end_grown - end_before, static_cast<std::ptrdiff_t>(kChunks * kChunk))
        << "the chunks did not come from the heap's end";

    platform::TrimHeap();
    EXPECT_LE(static_cast<char*>(::sbrk(0)) - end_before, static_cast<std::ptrdiff_t>(512 * 1024));
}
