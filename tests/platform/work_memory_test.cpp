#include "platform/work_memory.h"

#include <gtest/gtest.h>

#include <cstdint>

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
