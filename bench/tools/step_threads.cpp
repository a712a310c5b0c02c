// kestrix-step-threads: what one training step's thread costs the neural-net test in
// multi-threaded mode. Runs N steps (move_wt_changes, the cheapest) the kernel's way,
// each on a thread of its own started at once and joined, then the same steps in place,
// and prints the microseconds per step of each and their difference, the thread's cost.
// For comparison it also runs them on held threads released and joined at once.
//   kestrix-step-threads [N]    (default 20000)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/tools/help_option.h"
#include "main/kernels/neural_net.h"
#include "platform/threads.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Step>
double MicrosecondsPerStep(long steps, Step step) {
    const auto start = Clock::now();
    for (long i = 0; i < steps; ++i)
        if (!step()) return -1.0;
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / steps;
}

constexpr const char* kUsage =
    "Usage: kestrix-step-threads [N]\n"
    "Runs N training steps of the neural-net test (default 20000) each on a thread of its\n"
    "own, then in place, then on held threads, and prints the microseconds per step of\n"
    "each and the thread's cost. --help prints this and ends.\n";

}  // namespace

int main(int argc, char** argv) {
    if (bench::AnswerHelp(argc, argv, kUsage)) return 0;
    const long steps = argc > 1 ? std::atol(argv[1]) : 20000;
    if (steps <= 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    kx::NeuralNetwork net;
    kx::read_data_file(net);
    const auto step = [&net] { kx::move_wt_changes(net); };
    const double on_threads =
        MicrosecondsPerStep(steps, [&] { return kx::RunStepOnOwnThread(step); });
    const double in_place = MicrosecondsPerStep(steps, [&] {
        step();
        return true;
    });
    const double held = MicrosecondsPerStep(steps, [&] {
        platform::GatedThread t = platform::GatedThread::Create(step);
        if (!t.valid()) return false;
        t.Release();
        t.Join();
        return true;
    });
    if (on_threads < 0 || held < 0) {
        std::fprintf(stderr, "kestrix-step-threads: a thread could not be created\n");
        return 1;
    }
    std::printf(
        "steps=%ld step_thread_us=%.2f in_place_us=%.3f thread_cost_us=%.2f held_thread_us=%.2f\n",
        steps, on_threads, in_place, on_threads - in_place, held);
    return 0;
}
