#include "platform/plain_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/message_sink.h"

// A started thread runs its body once, on a thread of its own, and Join returns only
// after the body has ended.
TEST(PlainThread, RunsItsBodyOnceOnItsOwnThreadAndJoinWaitsForIt) {
    std::atomic<int> runs{0};
    std::atomic<bool> release{false};
    std::thread::id ran_on;
    auto t = platform::PlainThread::Start([&] {
        ran_on = std::this_thread::get_id();
        release.wait(false);
        ++runs;
    });
    ASSERT_TRUE(t.valid());
    release = true;
    release.notify_one();
    t.Join();
    EXPECT_EQ(runs, 1);
    EXPECT_NE(ran_on, std::this_thread::get_id());
    EXPECT_FALSE(t.valid());
    t.Join();  // a second join does nothing
}

// Every body has ended once its handle has gone.
TEST(PlainThread, HandleWaitsForItsThreadAsItGoes) {
    std::atomic<int> runs{0};
    for (int i = 0; i < 20; ++i) {
        auto t = platform::PlainThread::Start([&] { ++runs; });
        ASSERT_TRUE(t.valid());
    }
    EXPECT_EQ(runs, 20);
}

TEST(PlainThread, InjectedCreationFailureGivesAnEmptyHandleAndRunsNothing) {
    std::atomic<int> runs{0};
    platform::fault::Arm(platform::fault::Point::ThreadCreation, 1);
    auto first = platform::PlainThread::Start([&] { ++runs; });
    auto second = platform::PlainThread::Start([&] { ++runs; });
    auto third = platform::PlainThread::Start([&] { ++runs; });
    platform::fault::DisarmAll();
    EXPECT_TRUE(first.valid());
    EXPECT_FALSE(second.valid());
    EXPECT_TRUE(third.valid());
    first.Join();
    second.Join();
    third.Join();
    EXPECT_EQ(runs, 2);
}

// A body that throws ends its thread with the program's own box (the exception's text as
// the detail) instead of ending the program, and the handle tells its owner.
TEST(PlainThread, BodyThatThrowsShowsTheBoxAndTheHandleSaysItFailed) {
    platform::MessageRecorder recorder;
    auto ok = platform::PlainThread::Start([] {});
    auto thrown = platform::PlainThread::Start([] { throw std::runtime_error("bad step"); });
    auto odd = platform::PlainThread::Start([] { throw 7; });
    ok.Join();
    thrown.Join();
    odd.Join();
    EXPECT_FALSE(ok.failed());
    EXPECT_TRUE(thrown.failed());
    EXPECT_TRUE(odd.failed());
    const auto boxes = recorder.messages();
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text, "The operation ended with an unexpected error.");
        EXPECT_EQ(box.caption, "Thread Exception");
        EXPECT_EQ(box.icon, platform::MessageIcon::Error);
    }
    std::vector<std::string> details{boxes[0].detail, boxes[1].detail};
    std::sort(details.begin(), details.end());
    EXPECT_EQ(details, (std::vector<std::string>{"an exception of an unknown kind", "bad step"}));
}
