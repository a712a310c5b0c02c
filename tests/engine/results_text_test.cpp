/*
 * Checks the shared results text that passtring and output_string append to: lines from several
 * threads must all be kept, and the listener must hear of them in index order.
 */
#include "main/engine/results_text.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/engine_fixture.h"

namespace {

using ResultsTextTest = kxtest::EngineTest;

TEST_F(ResultsTextTest, LinesFromManyThreadsAreAllKeptAndHeardInOrder) {
    std::vector<std::size_t> heard;
    // The vector has no lock of its own, so this relies on the text calling its listener for one
    // line at a time.
    kx::szGreeting().SetListener(
        [&](std::size_t index, const std::string&) { heard.push_back(index); });
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 500; ++i)
                kx::passtring(std::to_string(t) + ":" + std::to_string(i));
        });
    for (auto& w : writers) w.join();
    // The listener refers to a local vector and must be gone before that is destroyed.
    kx::szGreeting().SetListener(nullptr);
    EXPECT_EQ(kx::szGreeting().num(), 4000u);
    ASSERT_EQ(heard.size(), 4000u);
    for (std::size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], i);
    // Each writer's own lines keep their order.
    std::vector<int> next(8, 0);
    for (const std::string& line : lines()) {
        int t = line[0] - '0';
        EXPECT_EQ(line.substr(2), std::to_string(next[t]++));
    }
}

TEST_F(ResultsTextTest, ANewTextStartsEmpty) {
    kx::output_string("one");
    kx::output_string(nullptr);
    EXPECT_EQ(lines(), (std::vector<std::string>{"one", ""}));
    kx::szGreeting().Clear();
    EXPECT_EQ(kx::szGreeting().num(), 0u);
}

}  // namespace
