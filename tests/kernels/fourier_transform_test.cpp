#include "main/kernels/fourier_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "main/engine/pass_frame.h"
#include "main/engine/support.h"
#include "main/kernels/fft_routines.h"
#include "platform/processor_info.h"
#include "support/engine_fixture.h"

namespace {

class FourierTransformTest : public kxtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        kx::SetPassProcessors(platform::ProcessorCount());
        kx::global_fftstruct = {};
        kx::global_fftstruct.request_secs = 0;  // one timed pass
        kx::global_fftstruct.fflops = 1234.5;
    }

    // True when `work` takes exactly `count` blocks of work memory: with the allocation
    // after the count armed to fail, the work shows no box and the next one fails.
    bool AllocatesExactly(int count, const std::function<void()>& work) {
        platform::fault::Arm(platform::fault::Point::Allocation, count);
        work();
        const bool clean = messages.messages().empty() && !kx::FatalShutdownRequested();
        int error = 0;
        void* next = kx::AllocateMemory(1, &error);
        platform::fault::DisarmAll();
        if (next) kx::FreeMemory(next, &error);
        kx::szGreeting().Clear();  // the probe's "Out of Memory"
        return clean && next == nullptr;
    }
};

TEST_F(FourierTransformTest, TheSweepRunsOverPeriodsHundredDownToOne) {
    std::vector<double> periods;
    kx::ForEachSweepPeriod([&](double per) { periods.push_back(per); });
    ASSERT_EQ(periods.size(), 100u);
    for (std::size_t i = 0; i < periods.size(); ++i) EXPECT_EQ(periods[i], 100.0 - i);
    EXPECT_EQ(periods.back(), 1.0);
}

TEST_F(FourierTransformTest, TheLastSweepStepSamplesAllOnes) {
    std::vector<float> data(33, -7.0f);
    kx::LoadSweepSamples(data.data(), 1.0);
    for (int i = 1; i <= 32; ++i) EXPECT_EQ(data[i], 1.0f) << i;
    EXPECT_EQ(data[0], -7.0f);
}

TEST_F(FourierTransformTest, ASweepStepOfPeriod32IsOneCycleAtFrequencyOne) {
    std::vector<float> data(33, 0.0f);
    kx::LoadSweepSamples(data.data(), 32.0);
    EXPECT_EQ(data[1], 1.0f);
    EXPECT_NEAR(data[9], 0.0f, 1e-6);    // a quarter period
    EXPECT_NEAR(data[17], -1.0f, 1e-6);  // half a period
    kx::realft(data.data(), 32, 1);
    EXPECT_NEAR(data[3], 16.0f, 1e-4);  // frequency 1, real part
    for (int i = 1; i <= 32; ++i)
        if (i != 3) {
            EXPECT_NEAR(data[i], 0.0f, 1e-4) << i;
        }
}

TEST_F(FourierTransformTest, TheSquareWavesTakeMinusOneZeroAndOneWithPeriodEight) {
    std::vector<float> data1(33, 9.0f), data2(33, 9.0f);
    kx::LoadSquareWaves(data1.data(), data2.data(), 32);
    const float cosine[8] = {1, 0, -1, -1, -1, 0, 1, 1};
    const float sine[8] = {1, 1, 1, 0, -1, -1, -1, 0};
    for (int j = 1; j <= 32; ++j) {
        EXPECT_EQ(data1[j], cosine[(j - 1) % 8]) << j;
        EXPECT_EQ(data2[j], sine[(j - 1) % 8]) << j;
    }
}

TEST_F(FourierTransformTest, AJobTakesAndReturnsEightVectors) {
    // Two, four and two vectors in the three exercises, each calling the next.
    EXPECT_TRUE(AllocatesExactly(8, [] { EXPECT_EQ(kx::DoFourierTransform1(), 0); }));
    EXPECT_TRUE(AllocatesExactly(6, [] { EXPECT_EQ(kx::DoFourierTransform2(), 0); }));
    EXPECT_TRUE(AllocatesExactly(2, [] { EXPECT_EQ(kx::DoFourierTransform3(), 0); }));
}

TEST_F(FourierTransformTest, APassRunsFourJobsInEitherMode) {
    for (int mode : {0, 1}) {
        kx::SetMultiThreadedPasses(mode == 1);
        std::uint32_t ticks = 0;
        // The handle and id arrays, then eight vectors per job.
        EXPECT_TRUE(
            AllocatesExactly(2 + 4 * 8, [&] { ticks = kx::DoFourierTransformIteration(4); }))
            << "mode " << mode;
        EXPECT_NE(ticks, kx::kFailedPass);
    }
}

TEST_F(FourierTransformTest, ARunWithNoTimeToFillTakesOnePassAndALongerOneARate) {
    for (int mode : {0, 1}) {
        kx::SetMultiThreadedPasses(mode == 1);
        kx::global_fftstruct.fflops = 1234.5;
        EXPECT_TRUE(AllocatesExactly(2 + 4 * 8, [] { EXPECT_EQ(kx::DoFourierTransform(), 0u); }));
    }
    // A second of passes gives a finite positive rate.
    kx::SetMultiThreadedPasses(false);
    kx::global_fftstruct.request_secs = 1;
    kx::global_fftstruct.fflops = 1234.5;
    kx::DoFourierTransform();
    EXPECT_GT(kx::global_fftstruct.fflops, 0.0);
    EXPECT_TRUE(std::isfinite(kx::global_fftstruct.fflops));
    EXPECT_NE(kx::global_fftstruct.fflops, 1234.5);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_TRUE(lines().empty());
}

class FourierTransformVectorTest : public kxtest::PerCase<FourierTransformTest, int> {};

TEST_P(FourierTransformVectorTest, EveryVectorOfAJobThatCannotBeHadStopsTheJobWithOneBox) {
    // Every allocation from the armed one on fails, so a job that went on after its
    // first missing vector would show a second box.
    const int vector = GetParam();
    platform::fault::Arm(platform::fault::Point::Allocation, vector, 1000);
    EXPECT_EQ(kx::DoFourierTransform1(), 0);
    EXPECT_TRUE(kx::FatalShutdownRequested()) << vector;
    kxtest::ExpectMessages(
        messages, {{"Allocation Error", "Fatal Memory Exception", platform::MessageIcon::Error}});
    EXPECT_EQ(lines(), std::vector<std::string>{"Out of Memory"}) << vector;
}

INSTANTIATE_TEST_SUITE_P(Vectors, FourierTransformVectorTest, ::testing::Range(0, 8));

class FourierTransformModeTest : public kxtest::PerCase<FourierTransformTest, int> {};

TEST_P(FourierTransformModeTest, AMissingVectorDuringTheRunEndsItWithoutARate) {
    const int mode = GetParam();
    kx::SetMultiThreadedPasses(mode == 1);
    kx::global_fftstruct.request_secs = 5;
    // The handle and id arrays, then the third job's second vector, for good.
    platform::fault::Arm(platform::fault::Point::Allocation, 2 + 2 * 8 + 1, 1000);
    kx::DoFourierTransform();
    EXPECT_TRUE(kx::FatalShutdownRequested());
    EXPECT_EQ(kx::global_fftstruct.fflops, 1234.5);
    // A job stops at its first missing vector, and a job that starts after the
    // fatal request does nothing: one box in all on one thread, at most one per
    // job when the four run at once.
    kxtest::ExpectFatalVectorBoxes(messages, mode == 1, 4);
}

INSTANTIATE_TEST_SUITE_P(Modes, FourierTransformModeTest, ::testing::Values(0, 1),
                         kxtest::ModeName);

}  // namespace
