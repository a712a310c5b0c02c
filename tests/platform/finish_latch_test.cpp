#include "platform/finish_latch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::FinishLatch;

namespace {

// Long enough never to pass on a working latch, short enough that a lost wake-up fails
// the test instead of hanging it.
constexpr std::uint32_t kNeverMs = 20000;

// A sleeper on its own thread that records whether and how its wait ended.
class Sleeper {
  public:
    explicit Sleeper(FinishLatch& latch)
        : thread_([this, &latch] {
              result_ = latch.Wait(kNeverMs);
              returned_ = true;
          }) {}
    ~Sleeper() {
        if (thread_.joinable()) thread_.join();
    }
    bool returned() const { return returned_; }
    bool Result() {
        thread_.join();
        return result_;
    }

  private:
    std::atomic<bool> returned_{false};
    bool result_ = false;
    std::thread thread_;
};

}  // namespace

TEST(FinishLatch, ZeroCountIsReachedAtOnce) {
    FinishLatch latch(0);
    EXPECT_TRUE(latch.reached_zero());
    EXPECT_TRUE(latch.Wait(0));
    EXPECT_TRUE(latch.Wait(std::nullopt));
}

// Four threads count down in each of the 24 orders; the sleeper is woken by the last one
// and by no earlier one.
TEST(FinishLatch, SleeperWakesAtTheLastCountDownInEveryOrder) {
    std::array<int, 4> order{0, 1, 2, 3};
    do {
        FinishLatch latch(order.size());
        std::array<std::atomic<bool>, 4> go{};
        std::vector<std::thread> counters;
        for (std::size_t i = 0; i < order.size(); ++i)
            counters.emplace_back([&, i] {
                go[i].wait(false);
                latch.CountDown();
            });
        Sleeper sleeper(latch);
        for (std::size_t step = 0; step < order.size(); ++step) {
            const int who = order[step];
            go[who] = true;
            go[who].notify_one();
            counters[who].join();
            if (step + 1 < order.size()) {
                std::this_thread::sleep_for(1ms);  // room for a wrong wake-up to show
                EXPECT_FALSE(sleeper.returned()) << "woken after " << step + 1 << " of 4";
                EXPECT_FALSE(latch.reached_zero());
            }
        }
        EXPECT_TRUE(sleeper.Result());
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(FinishLatch, BoundPassesWhileCountsRemainAndTheLatchStillReachesZero) {
    FinishLatch latch(3);
    latch.CountDown();
    EXPECT_FALSE(latch.Wait(30));
    EXPECT_FALSE(latch.Wait(0));
    latch.CountDown();
    std::thread late([&] {
        std::this_thread::sleep_for(20ms);
        latch.CountDown();
    });
    EXPECT_TRUE(latch.Wait(kNeverMs));
    late.join();
    EXPECT_TRUE(latch.reached_zero());
}

TEST(FinishLatch, CountAddedBeforeZeroIsWaitedFor) {
    FinishLatch latch(1);
    latch.Add(2);
    latch.CountDown();
    latch.CountDown();
    EXPECT_FALSE(latch.Wait(0));
    latch.CountDown();
    EXPECT_TRUE(latch.Wait(0));
}

// The last count down lands at every moment against the sleeper's test and sleep: before
// it, during it and after; none may be lost.
TEST(FinishLatch, NoWakeUpIsLostWhenTheLastCountRacesTheSleeper) {
    for (int round = 0; round < 3000; ++round) {
        auto latch = std::make_shared<FinishLatch>(1);
        std::thread counter([latch, round] {
            for (int spin = 0; spin < round % 200; ++spin) std::this_thread::yield();
            latch->CountDown();
        });
        ASSERT_TRUE(latch->Wait(kNeverMs)) << "round " << round;
        counter.join();
    }
}

TEST(FinishLatch, ManyThreadsCountingDownAtOnceWakeTheSleeper) {
    constexpr int kThreads = 16;
    for (int round = 0; round < 200; ++round) {
        FinishLatch latch(kThreads);
        std::atomic<bool> start{false};
        std::vector<std::thread> counters;
        for (int i = 0; i < kThreads; ++i)
            counters.emplace_back([&] {
                start.wait(false);
                latch.CountDown();
            });
        Sleeper sleeper(latch);
        start = true;
        start.notify_all();
        for (auto& t : counters) t.join();
        ASSERT_TRUE(sleeper.Result()) << "round " << round;
    }
}
