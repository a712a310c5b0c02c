// Test 7: how many passes of four modular-arithmetic jobs the machine completes per
// second. A job walks, for 99 coefficient pairs (a, b), the recurrence
// u(n+1) = a u(n) + b u(n-1) once round its period modulo 71 and modulo 5041: about ten
// million multiply-add-remainder steps. No calibration; the passes run on the shared
// pass-routine frame, one job per worker in multi-threaded mode.
#include "main/kernels/modular_arithmetic.h"

#include "main/engine/pass_frame.h"
#include "main/engine/run_mode.h"
#include "main/engine/support.h"

namespace kx {

SSPstruct global_sspstruct{};

const volatile std::int32_t prime = 71;
const volatile std::int32_t prime2 = 5041;

namespace {

constexpr std::uint32_t kJobsPerPass = 4;
constexpr std::int32_t kLastB = 9;
constexpr std::int32_t kLastA = 11;

// One walk from the state (previous, current) = (1, a) until (0, 1), the state that
// leads back to the start. `step` is called once per step; Speed passes a no-op that
// the compiler removes, the counting helpers pass a counter.
template <typename Step>
inline void WalkPeriod(std::int32_t a, std::int32_t b, const volatile std::int32_t& modulus,
                       Step step) {
    std::int32_t previous = 1;
    std::int32_t current = a;
    while (!(previous == 0 && current == 1)) {
        std::int32_t next = (a * current + b * previous) % modulus;
        previous = current;
        current = next;
        step();
    }
}

// Every walk of one job, in Speed's order.
template <typename StepPrime, typename StepPrime2>
inline void WalkAll(StepPrime step_prime, StepPrime2 step_prime2) {
    for (std::int32_t b = 1; b <= kLastB; ++b) {
        if (b % prime == 0) continue;
        for (std::int32_t a = 1; a <= kLastA; ++a) {
            WalkPeriod(a, b, prime, step_prime);
            WalkPeriod(a, b, prime2, step_prime2);
        }
    }
}

}  // namespace

std::uint32_t Speed() {
    WalkAll([] {}, [] {});
    return 0;
}

SpeedStepCount CountSpeedSteps() {
    SpeedStepCount count;
    WalkAll([&] { ++count.modulo_prime; }, [&] { ++count.modulo_prime2; });
    return count;
}

std::uint64_t CountRecurrenceSteps(std::int32_t a, std::int32_t b, std::int32_t modulus) {
    const volatile std::int32_t divisor = modulus;
    std::uint64_t steps = 0;
    WalkPeriod(a, b, divisor, [&] { ++steps; });
    return steps;
}

std::uint32_t DoSpeedTestIteration(std::uint32_t nloops) {
    PassJobs jobs;
    jobs.count = nloops;
    jobs.run_in_place = [](std::uint32_t) { (void)Speed(); };
    jobs.make_worker = [](std::uint32_t) -> WorkerBody { return [] { (void)Speed(); }; };
    jobs.fatal_memory_text = "Allocation error!";
    return RunPass(jobs);
}

unsigned DoSpeedTest() {
    SSPstruct& s = global_sspstruct;
    TimedRun run =
        RunTimedPasses(s.request_secs, [] { return DoSpeedTestIteration(kJobsPerPass); });
    if (FatalShutdownRequested()) return 0;
    s.iterspersec = run.iterations / run.seconds();
    return 0;
}

}  // namespace kx
