/*
 * Checks an allocator of float arrays indexed from a low to a high bound, both included, first
 * over ordinary ranges and then with the allocation made to fail.
 */
#include "main/kernels/unit_vectors.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace {

using UnitVectorsTest = kxtest::EngineTest;

TEST_F(UnitVectorsTest, EveryIndexFromLowToHighIsUsableAndZero) {
    const std::pair<std::int32_t, std::int32_t> ranges[] = {
        {1, 5}, {0, 0}, {1, 1024}, {-3, 3}, {7, 20}};
    for (auto [nl, nh] : ranges) {
        float* v = kx::vector(nl, nh);
        ASSERT_NE(v, nullptr);
        for (std::int32_t i = nl; i <= nh; ++i) {
            EXPECT_EQ(v[i], 0.0f);
            // Writing each index its own value lets the next loop show that no two share an
            // element: in -3..3, v[0] must still hold 0 after its neighbours are written.
            v[i] = static_cast<float>(i);
        }
        for (std::int32_t i = nl; i <= nh; ++i) EXPECT_EQ(v[i], static_cast<float>(i));
        kx::free_vector(v, nl, nh);
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(UnitVectorsTest, AVectorThatCannotBeHadShutsTheProgramDown) {
    platform::fault::Arm(platform::fault::Point::Allocation, 0);
    EXPECT_EQ(kx::vector(1, 64), nullptr);
    EXPECT_TRUE(kx::FatalShutdownRequested());
    kxtest::ExpectMessages(
        messages, {{"Allocation Error", "Fatal Memory Exception", platform::MessageIcon::Error}});
    kx::free_vector(nullptr, 1, 64);
}

}  // namespace
