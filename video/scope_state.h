// The video program's process-wide test state, one object: the step the size handler
// takes next, the drawing threads' progress and the rounds of the single-thread tests
// (as atomics: the threads read each other's counters while they draw), what came over
// the pipe, the window's character cell and scroll state, and the record being filled.
#pragma once

#include <atomic>
#include <cstdint>

#include "main/videolink/times_record.h"
#include "platform/tick_clock.h"

namespace kxscope {

// What the four drawing threads of the figure and line-and-arc tests have done so far.
struct DrawingThreads {
    // Each thread's state: 200 not yet started, 100 running.
    std::atomic<int> state[4];
    std::atomic<int> goal_reached[4];
    // The round each thread has reached.
    std::atomic<int> round[4];
    // The duration of each thread's rounds, in microseconds.
    std::atomic<std::int64_t> round_us[4][4];
    // The items drawn when each thread ended each round (thread i, round k at 3i + k).
    std::atomic<int> round_items[12];
    std::atomic<int> rects_drawn[4];
    std::atomic<int> curves_drawn[4];
    // The seed the next drawing thread takes (and counts up).
    std::atomic<int> next_random_seed{0};
};

// The rounds a test has completed, and each round's start reading and then its
// duration, in microseconds of the program's clock.
struct TestRounds {
    std::atomic<int> completed{0};
    std::atomic<std::int64_t> us[3];
};

// The pipe end's state.
struct PipeState {
    std::atomic<std::int32_t> received_command{0};  // 1 long test, 0 short
    // Ends the reading of the pipe (a command arrived, or the program is ending).
    std::atomic<int> stop_reading{0};
};

// A character cell text is drawn with: the average character width, the line height,
// the width of a capital and the width of the widest line of the banner text.
struct CharacterCell {
    int char_width = 0;
    int line_height = 1;
    int caps_width = 0;
    int text_width = 0;
    bool operator==(const CharacterCell&) const = default;
};

// The main window's client area and its scroll bars: the first line and column shown,
// and the largest each can be.
struct ScrollState {
    int client_width = 0;
    int client_height = 0;
    int vertical_position = 0;
    int vertical_max = 0;
    int horizontal_position = 0;
    int horizontal_max = 0;
};

struct ScopeState {
    // The step of the test sequence the next size message takes.
    std::atomic<int> size_step{0};
    DrawingThreads threads;
    TestRounds rounds;
    PipeState pipe;
    // Written and read on the window's thread only.
    CharacterCell text;
    ScrollState scroll;
    kx::TIMES times;
    // Set when the program is ending: every test loop and spin-wait gives up.
    std::atomic<bool> closing{false};
};

extern ScopeState scope_state;

// Puts every field back to its start value (a fresh program).
void ResetScopeState();

// Microseconds of the program's clock: what every test duration is read from.
inline std::int64_t NowUs() {
    return platform::ClockMicroseconds();
}
// Whole seconds of the same clock, the seed of the tests that seed from the time.
inline std::uint32_t NowSeconds() {
    return platform::TickOf(NowUs()) / 1000;
}

// The sum of four counters.
inline int Sum4(const std::atomic<int>* v) {
    return v[0] + v[1] + v[2] + v[3];
}
inline bool All4(const std::atomic<int>* v) {
    return v[0] && v[1] && v[2] && v[3];
}
inline bool AllAtLeast(const std::atomic<int>* v, int goal) {
    return v[0] >= goal && v[1] >= goal && v[2] >= goal && v[3] >= goal;
}
inline bool AllEqual(const std::atomic<int>* v) {
    return v[0] == v[1] && v[1] == v[2] && v[2] == v[3];
}

// Round selection of the long tests: round 0 if t1 < t0 < t2, 1 if t0 < t1 < t2, else 2.
// The durations compared are the ones the record carries, to the microsecond.
inline int ChooseRound(std::int64_t t0, std::int64_t t1, std::int64_t t2) {
    if (t1 < t0 && t0 < t2) return 0;
    if (t0 < t1 && t1 < t2) return 1;
    return 2;
}

// Two pseudo-random sources of one thread, seeded together: a 15-bit one (0..32767)
// and a 31-bit one (0..2^31 - 1).
class RandomSources {
  public:
    void Seed(std::uint32_t seed) {
        s15_ = seed;
        s31_ = seed ^ 0x2545F491u;
        if (s31_ == 0) s31_ = 1;
    }
    int Draw15() {
        s15_ = s15_ * 214013u + 2531011u;
        return static_cast<int>((s15_ >> 16) & 0x7fffu);
    }
    int Draw31() {
        // xorshift32, folded to 31 bits.
        s31_ ^= s31_ << 13;
        s31_ ^= s31_ >> 17;
        s31_ ^= s31_ << 5;
        return static_cast<int>(s31_ & 0x7fffffffu);
    }

  private:
    std::uint32_t s15_ = 0;
    std::uint32_t s31_ = 1;
};

// This thread's random sources.
RandomSources& ThreadRandom();

}  // namespace kxscope
