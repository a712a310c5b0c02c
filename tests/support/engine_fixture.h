// A clean engine for each test: no faults armed, no fatal or stop request, an empty results
// text, single-threaded passes on one processor, default timing limits, the messages
// recorded. A test that runs the suite makes its own RunContext.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/engine/pass_frame.h"
#include "main/engine/progress.h"
#include "main/engine/results_text.h"
#include "main/engine/run_mode.h"
#include "main/engine/test_records.h"
#include "platform/fault_injection.h"
#include "platform/message_sink.h"
#include "platform/stop_request.h"
#include "platform/tick_clock.h"

namespace kxtest {

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::fault::DisarmAll();
        kx::ClearFatalShutdown();
        platform::ClearStopRequest();
        kx::ResetRunStatus();
        kx::szGreeting().SetListener(nullptr);
        kx::szGreeting().Clear();
        kx::CloseProgressWindow();
        kx::SetProgressObserver(nullptr);
        kx::SetMultiThreadedPasses(false);
        kx::SetPassProcessors(1);
        kx::global_min_ticks = 60;
        kx::global_min_seconds = 5;
    }
    void TearDown() override {
        platform::fault::DisarmAll();
        kx::ClearFatalShutdown();
        platform::ClearStopRequest();
        kx::CloseProgressWindow();
    }

    std::vector<std::string> lines() const { return kx::szGreeting().Lines(); }

    platform::MessageRecorder messages;
};

// A fixture run once for each case a suite is instantiated with: every case has a fresh
// Fixture (its SetUp and TearDown) and the records that Fixture resets.
template <typename Fixture, typename Case>
class PerCase : public Fixture, public ::testing::WithParamInterface<Case> {};

// The pass threading of a case: 0 single-threaded, 1 multi-threaded.
inline std::string ModeName(const ::testing::TestParamInfo<int>& info) {
    return info.param == 1 ? "MultiThreaded" : "SingleThreaded";
}

// Calls fn and returns the seconds it took on the program's clock: the most that the
// timed seconds a rate divides by can be.
template <typename Fn>
double SecondsTaken(Fn&& fn) {
    const std::int64_t start = platform::ClockMicroseconds();
    fn();
    return static_cast<double>(platform::ClockMicroseconds() - start) * 1e-6;
}

// Expects exactly these (text, caption, icon) boxes, in order.
inline void ExpectMessages(const platform::MessageRecorder& recorder,
                           const std::vector<platform::Message>& expected) {
    auto got = recorder.messages();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, expected[i].text) << "box " << i;
        EXPECT_EQ(got[i].caption, expected[i].caption) << "box " << i;
        EXPECT_EQ(got[i].icon, expected[i].icon) << "box " << i;
    }
}

// The boxes of a unit-offset vector that could not be had: one in all on one thread, at
// most one per job when `jobs` workers run at once.
inline void ExpectFatalVectorBoxes(const platform::MessageRecorder& recorder, bool multi,
                                   std::size_t jobs) {
    const auto boxes = recorder.messages();
    if (!multi) {
        EXPECT_EQ(boxes.size(), 1u);
    } else {
        EXPECT_GE(boxes.size(), 1u);
        EXPECT_LE(boxes.size(), jobs);
    }
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text, "Allocation Error");
        EXPECT_EQ(box.caption, "Fatal Memory Exception");
        EXPECT_EQ(box.icon, platform::MessageIcon::Error);
    }
}

}  // namespace kxtest
