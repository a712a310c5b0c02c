// The run's results recorded from many threads at once, as a run does: messages from
// any thread while the run thread records its tests and a host reads copies. Built in
// the engine's tests and, on its own Qt-free sources, under ThreadSanitizer.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "main/engine/run_results.h"
#include "platform/message_sink.h"

namespace {

TEST(RunResultsThreads, MessagesFromManyThreadsAreAllKeptWhileTheRunRecords) {
    constexpr int kThreads = 8, kMessages = 100, kTests = 200;
    kx::StartRunResults({});
    auto previous_sink = platform::InstallMessageSink(
        [](const platform::Message&) { return platform::MessageAnswer::Ok; });
    auto previous_observer = platform::InstallMessageObserver(
        [](const platform::Message& m) { kx::RecordRunMessage(m); });

    std::vector<std::thread> showing;
    for (int t = 0; t < kThreads; ++t)
        showing.emplace_back([t] {
            for (int k = 0; k < kMessages; ++k)
                platform::ShowMessage(std::to_string(k), "thread " + std::to_string(t),
                                      platform::MessageIcon::Warning);
        });
    std::thread reading([] {
        for (int k = 0; k < 50; ++k) (void)kx::CurrentRunResults();
    });
    for (int k = 0; k < kTests; ++k) {
        kx::CpuTestResult test;
        test.index = k % 11;
        kx::RecordCpuTest(test);
    }
    for (auto& t : showing) t.join();
    reading.join();
    platform::InstallMessageObserver(std::move(previous_observer));
    platform::InstallMessageSink(std::move(previous_sink));

    const kx::RunResults r = kx::CurrentRunResults();
    ASSERT_TRUE(r.cpu.has_value());
    EXPECT_EQ(r.cpu->tests.size(), static_cast<std::size_t>(kTests));
    ASSERT_EQ(r.messages.size(), static_cast<std::size_t>(kThreads * kMessages));
    // Each thread's messages are all there, in the order that thread showed them.
    std::vector<int> next(kThreads, 0);
    for (const kx::RunMessage& m : r.messages) {
        const int t = std::stoi(m.caption.substr(std::string("thread ").size()));
        EXPECT_EQ(m.text, std::to_string(next[static_cast<std::size_t>(t)]++)) << m.caption;
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[static_cast<std::size_t>(t)], kMessages);
}

}  // namespace
