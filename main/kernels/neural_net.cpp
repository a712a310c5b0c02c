// Test 9: how many small back-propagation networks (35 inputs, 8 middle and 8 output
// neurodes, sigmoid activation) the machine trains per second, each from seeded random
// weights until it maps the letters A to F, given as 5 x 7 pixel patterns, to their
// character codes within 0.1. The generator restarts before every pass, so every pass
// trains the same sequence of networks. The test trains one network of its own; in
// multi-threaded mode each training step runs on a thread of its own, one step at a time.
#include "main/kernels/neural_net.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "main/engine/pass_frame.h"
#include "main/engine/random_sequence.h"
#include "main/engine/results_text.h"
#include "main/engine/run_mode.h"
#include "main/engine/support.h"
#include "main/kernels/pattern_table.h"
#include "platform/message_sink.h"
#include "platform/plain_thread.h"
#include "platform/threads.h"

namespace kx {

NNetStruct global_nnetstruct{};

namespace {

constexpr double kLearningRate = 0.09;
constexpr double kMomentum = 0.09;
constexpr double kTolerance = 0.1;
constexpr double kDivergence = 16.0;
constexpr std::uint32_t kMostLoops = 50000;
constexpr std::uint32_t kSetUpWaitMs = 20000;
// Patterns at the end of the table that are loaded but never presented in training.
constexpr int kUnpresentedPatterns = 4;

// Columns per row, rows per pattern and outputs per pattern; then the pattern count;
// then per letter its pixel rows, top to bottom, and its character code, high bit first.
const char* const kLetterTable[] = {
    "5  7  8",
    "26",
    // A
    "0  0  1  0  0",
    "0  1  0  1  0",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  1  1  1  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "0  1  0  0  0  0  0  1",
    // B
    "1  1  1  1  0",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  1  1  1  0",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  1  1  1  0",
    "0  1  0  0  0  0  1  0",
    // C
    "0  1  1  1  0",
    "1  0  0  0  1",
    "1  0  0  0  0",
    "1  0  0  0  0",
    "1  0  0  0  0",
    "1  0  0  0  1",
    "0  1  1  1  0",
    "0  1  0  0  0  0  1  1",
    // D
    "1  1  1  1  0",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  1  1  1  0",
    "0  1  0  0  0  1  0  0",
    // E
    "1  1  1  1  1",
    "1  0  0  0  0",
    "1  0  0  0  0",
    "1  1  1  0  0",
    "1  0  0  0  0",
    "1  0  0  0  0",
    "1  1  1  1  1",
    "0  1  0  0  0  1  0  1",
    // F
    "1  1  1  1  1",
    "1  0  0  0  0",
    "1  0  0  0  0",
    "1  1  1  0  0",
    "1  0  0  0  0",
    "1  0  0  0  0",
    "1  0  0  0  0",
    "0  1  0  0  0  1  1  0",
    // G
    "0  1  1  1  0",
    "1  0  0  0  1",
    "1  0  0  0  0",
    "1  0  0  0  0",
    "1  0  0  1  1",
    "1  0  0  0  1",
    "0  1  1  1  0",
    "0  1  0  0  0  1  1  1",
    // H
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  1  1  1  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "0  1  0  0  1  0  0  0",
    // I
    "0  1  1  1  0",
    "0  0  1  0  0",
    "0  0  1  0  0",
    "0  0  1  0  0",
    "0  0  1  0  0",
    "0  0  1  0  0",
    "0  1  1  1  0",
    "0  1  0  0  1  0  0  1",
    // J
    "0  0  0  0  1",
    "0  0  0  0  1",
    "0  0  0  0  1",
    "0  0  0  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "0  1  1  1  0",
    "0  1  0  0  1  0  1  0",
    // K
    "1  0  0  0  1",
    "1  0  0  1  0",
    "1  0  1  0  0",
    "1  1  0  0  0",
    "1  0  1  0  0",
    "1  0  0  1  0",
    "1  0  0  0  1",
    "0  1  0  0  1  0  1  1",
    // L
    "1  0  0  0  0",
    "1  0  0  0  0",
    "1  0  0  0  0",
    "1  0  0  0  0",
    "1  0  0  0  0",
    "1  0  0  0  0",
    "1  1  1  1  1",
    "0  1  0  0  1  1  0  0",
    // M
    "1  0  0  0  1",
    "1  1  0  1  1",
    "1  0  1  0  1",
    "1  0  1  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "0  1  0  0  1  1  0  1",
    // N
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  1  0  0  1",
    "1  0  1  0  1",
    "1  0  0  1  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "0  1  0  0  1  1  1  0",
    // O
    "0  1  1  1  0",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "0  1  1  1  0",
    "0  1  0  0  1  1  1  1",
    // P
    "1  1  1  1  0",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  1  1  1  0",
    "1  0  0  0  0",
    "1  0  0  0  0",
    "1  0  0  0  0",
    "0  1  0  1  0  0  0  0",
    // Q
    "0  1  1  1  0",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  1  0  1",
    "1  0  0  1  0",
    "0  1  1  0  1",
    "0  1  0  1  0  0  0  1",
    // R
    "1  1  1  1  0",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  1  1  1  0",
    "1  0  1  0  0",
    "1  0  0  1  0",
    "1  0  0  0  1",
    "0  1  0  1  0  0  1  0",
    // S
    "0  1  1  1  1",
    "1  0  0  0  0",
    "1  0  0  0  0",
    "0  1  1  1  0",
    "0  0  0  0  1",
    "0  0  0  0  1",
    "1  1  1  1  0",
    "0  1  0  1  0  0  1  1",
    // T
    "1  1  1  1  1",
    "0  0  1  0  0",
    "0  0  1  0  0",
    "0  0  1  0  0",
    "0  0  1  0  0",
    "0  0  1  0  0",
    "0  0  1  0  0",
    "0  1  0  1  0  1  0  0",
    // U
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "0  1  1  1  0",
    "0  1  0  1  0  1  0  1",
    // V
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "0  1  0  1  0",
    "0  0  1  0  0",
    "0  1  0  1  0  1  1  0",
    // W
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "1  0  1  0  1",
    "1  0  1  0  1",
    "1  0  1  0  1",
    "0  1  0  1  0",
    "0  1  0  1  0  1  1  1",
    // X
    "1  0  0  0  1",
    "1  0  0  0  1",
    "0  1  0  1  0",
    "0  0  1  0  0",
    "0  1  0  1  0",
    "1  0  0  0  1",
    "1  0  0  0  1",
    "0  1  0  1  1  0  0  0",
    // Y
    "1  0  0  0  1",
    "1  0  0  0  1",
    "0  1  0  1  0",
    "0  0  1  0  0",
    "0  0  1  0  0",
    "0  0  1  0  0",
    "0  0  1  0  0",
    "0  1  0  1  1  0  0  1",
    // Z
    "1  1  1  1  1",
    "0  0  0  0  1",
    "0  0  0  1  0",
    "0  0  1  0  0",
    "0  1  0  0  0",
    "1  0  0  0  0",
    "1  1  1  1  1",
    "0  1  0  1  1  0  1  0",
};

int TableLineFailed() {
    platform::ShowMessage("Operation Failed!", "Exception Violation",
                          platform::MessageIcon::Warning);
    return -1;
}

void ThreadFailed() {
    platform::ShowMessage("Operation Failed!", "Thread Exception", platform::MessageIcon::Error);
}

void TrainNetwork(NeuralNetwork& net) {
    randomize_wts(net);
    zero_changes(net);
    net.iteration_count = 1;
    net.learned = 0;
    net.numpasses = 0;
    while (net.learned == 0) {
        for (int patt = 0; patt < net.numpats - kUnpresentedPatterns; ++patt) {
            move_wt_changes(net);
            do_forward_pass(net, patt);
            do_back_pass(net, patt);
            ++net.iteration_count;
        }
        ++net.numpasses;
        net.learned = check_out_error(net);
    }
}

// The two set-up steps run together: they write disjoint arrays, and only the weights
// draw from the generator.
bool SetUpOnTwoThreads(NeuralNetwork& net) {
    platform::GatedThread weights = platform::GatedThread::Create([&net] { randomize_wts(net); });
    if (!weights.valid()) {
        ThreadFailed();
        return false;
    }
    weights.Release();
    platform::GatedThread changes = platform::GatedThread::Create([&net] { zero_changes(net); });
    if (!changes.valid()) {
        ThreadFailed();
        return false;  // `weights` is waited for as its handle goes
    }
    changes.Release();
    platform::WaitForAll({&weights, &changes}, kSetUpWaitMs);
    // Closing the handles waits for a step still running past the bound: training reads
    // the arrays these steps write.
    weights.Join();
    changes.Join();
    return true;
}

// The same training with every step on a thread of its own. These threads are created
// inside the timed section, take no processor and keep their priority, which the
// pass-routine frame does not offer; a step's thread is a plain one, started at once and
// joined.
bool TrainNetworkOnThreads(NeuralNetwork& net) {
    if (!SetUpOnTwoThreads(net)) return false;
    net.iteration_count = 1;
    net.learned = 0;
    net.numpasses = 0;
    while (net.learned == 0) {
        for (int patt = 0; patt < net.numpats - kUnpresentedPatterns; ++patt) {
            if (!RunStepOnOwnThread([&net] { move_wt_changes(net); })) return false;
            if (!RunStepOnOwnThread([&net, patt] { do_forward_pass(net, patt); })) return false;
            if (!RunStepOnOwnThread([&net, patt] { do_back_pass(net, patt); })) return false;
            ++net.iteration_count;
        }
        ++net.numpasses;
        net.learned = check_out_error(net);
    }
    return true;
}

double Sigmoid(double sum) {
    return 1.0 / (1.0 + std::exp(-sum));
}

}  // namespace

// Each step's thread has ended before the next step starts, so the steps keep the
// single-threaded order.
bool RunStepOnOwnThread(std::function<void()> step) {
    platform::PlainThread worker = platform::PlainThread::Start(std::move(step));
    if (!worker.valid()) {
        ThreadFailed();
        return false;
    }
    worker.Join();
    return !worker.failed();  // a step that threw has shown its box
}

std::span<const char* const> BuiltInLetterTable() {
    return kLetterTable;
}

int read_data_file(NeuralNetwork& net) {
    const std::optional<PatternTable> table = ReadPatternTable(net.pattern_lines);
    if (!table) return TableLineFailed();
    net.numpats = table->count;
    // The errors belong to the patterns: a pattern that is never presented keeps 0.
    std::fill(std::begin(net.tot_out_error), std::end(net.tot_out_error), 0.0);
    std::fill(std::begin(net.avg_out_error), std::end(net.avg_out_error), 0.0);
    // Patterns past the count keep what they held.
    for (int p = 0; p < net.numpats; ++p) {
        std::copy(std::begin(table->inputs[p]), std::end(table->inputs[p]), net.in_pats[p]);
        std::copy(std::begin(table->targets[p]), std::end(table->targets[p]), net.out_pats[p]);
    }
    return 0;
}

void randomize_wts(NeuralNetwork& net) {
    for (int n = 0; n < kNetMiddle; ++n)
        for (int i = 0; i < kNetInputs; ++i)
            net.mid_wts[n][i] = (abs_randwc(100000) * 0.00001 - 0.5) * 0.5;
    // Ten times the scale of the middle layer: these start in [-0.25, 4.75).
    for (int n = 0; n < kNetOutputs; ++n)
        for (int i = 0; i < kNetMiddle; ++i)
            net.out_wts[n][i] = (abs_randwc(100000) * 0.0001 - 0.5) * 0.5;
}

void zero_changes(NeuralNetwork& net) {
    for (auto& row : net.mid_wt_change) std::fill(std::begin(row), std::end(row), 0.0);
    for (auto& row : net.mid_wt_cum_change) std::fill(std::begin(row), std::end(row), 0.0);
    for (auto& row : net.out_wt_change) std::fill(std::begin(row), std::end(row), 0.0);
    for (auto& row : net.out_wt_cum_change) std::fill(std::begin(row), std::end(row), 0.0);
}

void move_wt_changes(NeuralNetwork& net) {
    for (int n = 0; n < kNetMiddle; ++n)
        for (int i = 0; i < kNetInputs; ++i) {
            net.mid_wt_change[n][i] = net.mid_wt_cum_change[n][i];
            net.mid_wt_cum_change[n][i] = 0.0;
        }
    for (int n = 0; n < kNetOutputs; ++n)
        for (int i = 0; i < kNetMiddle; ++i) {
            net.out_wt_change[n][i] = net.out_wt_cum_change[n][i];
            net.out_wt_cum_change[n][i] = 0.0;
        }
}

void do_mid_forward(NeuralNetwork& net, int patt) {
    for (int n = 0; n < kNetMiddle; ++n) {
        double sum = 0.0;
        for (int i = 0; i < kNetInputs; ++i) sum += net.mid_wts[n][i] * net.in_pats[patt][i];
        net.mid_out[n] = Sigmoid(sum);
    }
}

void do_out_forward(NeuralNetwork& net) {
    for (int n = 0; n < kNetOutputs; ++n) {
        double sum = 0.0;
        for (int i = 0; i < kNetMiddle; ++i) sum += net.out_wts[n][i] * net.mid_out[i];
        net.out_out[n] = Sigmoid(sum);
    }
}

void do_forward_pass(NeuralNetwork& net, int patt) {
    do_mid_forward(net, patt);
    do_out_forward(net);
}

void do_out_error(NeuralNetwork& net, int patt) {
    double total = 0.0;
    double largest = 0.0;
    for (int n = 0; n < kNetOutputs; ++n) {
        net.out_error[n] = net.out_pats[patt][n] - net.out_out[n];
        const double size = std::fabs(net.out_error[n]);
        total += size;
        if (size > largest) largest = size;
    }
    net.avg_out_error[patt] = total * 0.125;
    net.tot_out_error[patt] = largest;
}

void do_mid_error(NeuralNetwork& net) {
    for (int n = 0; n < kNetMiddle; ++n) {
        double sum = 0.0;
        for (int i = 0; i < kNetOutputs; ++i) sum += net.out_wts[i][n] * net.out_error[i];
        net.mid_error[n] = net.mid_out[n] * (1.0 - net.mid_out[n]) * sum;
    }
}

// The output error terms are used as they are, without the sigmoid's derivative.
void adjust_out_wts(NeuralNetwork& net) {
    for (int n = 0; n < kNetOutputs; ++n)
        for (int i = 0; i < kNetMiddle; ++i) {
            const double delta = kLearningRate * net.out_error[n] * net.mid_out[i] +
                                 kMomentum * net.out_wt_change[n][i];
            net.out_wts[n][i] += delta;
            net.out_wt_cum_change[n][i] += delta;
        }
}

void adjust_mid_wts(NeuralNetwork& net, int patt) {
    for (int n = 0; n < kNetMiddle; ++n)
        for (int i = 0; i < kNetInputs; ++i) {
            const double delta = kLearningRate * net.mid_error[n] * net.in_pats[patt][i] +
                                 kMomentum * net.mid_wt_change[n][i];
            net.mid_wts[n][i] += delta;
            net.mid_wt_cum_change[n][i] += delta;
        }
}

void do_back_pass(NeuralNetwork& net, int patt) {
    do_out_error(net, patt);
    do_mid_error(net);
    adjust_out_wts(net);
    adjust_mid_wts(net, patt);
}

void worst_pass_error(NeuralNetwork& net) {
    double worst = 0.0;
    double sum = 0.0;
    for (int p = 0; p < net.numpats; ++p) {
        if (net.tot_out_error[p] > worst) worst = net.tot_out_error[p];
        sum += net.avg_out_error[p];
    }
    net.worst_error = worst;
    net.average_error = net.numpats > 0 ? sum / net.numpats : 0.0;
}

int check_out_error(NeuralNetwork& net) {
    worst_pass_error(net);
    int result = net.worst_error >= kTolerance ? 0 : 1;
    for (int p = 0; p < net.numpats; ++p)
        if (net.tot_out_error[p] >= kDivergence) result = -1;
    return result;
}

std::uint32_t DoNNetIteration(NeuralNetwork& net, std::uint32_t nloops) {
    if (FatalShutdownRequested()) return kFailedPass;
    MinimiseHeap();
    const bool threaded = MultiThreadedPasses();
    Stopwatch clock;
    for (std::uint32_t n = 0; n < nloops; ++n) {
        if (!threaded)
            TrainNetwork(net);
        else if (!TrainNetworkOnThreads(net))
            return kFailedPass;
    }
    const std::uint32_t elapsed = clock.Stop();
    NotePassTime(elapsed, clock.microseconds());
    return elapsed;
}

unsigned MeasureNetworks(NeuralNetwork& net, const NetworkPass& pass) {
    NNetStruct& s = global_nnetstruct;
    if (read_data_file(net) != 0) {
        passtring("Test aborted!");
        NoteTestAborted();
        return 0;
    }
    // A kept count of 0 would time passes that train nothing, for ever.
    if (s.adjust == 0 || s.loops == 0) {
        for (s.loops = 1; s.loops < kMostLoops; ++s.loops) {
            (void)randnum(3);
            if (pass(s.loops) > global_min_ticks) break;
        }
    }
    if (FatalShutdownRequested()) return 0;

    const TimedRun run = RunTimedPasses(
        s.request_secs,
        [&] {
            (void)randnum(3);
            return pass(s.loops);
        },
        s.loops);
    if (FatalShutdownRequested()) return 0;

    s.iterspersec = run.iterations / run.seconds();
    s.adjust = 1;
    return 0;
}

unsigned NeuralNetTestOn(NeuralNetwork& net) {
    MinimiseHeap();
    // Not timed: it comes before calibration.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    (void)randnum(3);
    return MeasureNetworks(net,
                           [&net](std::uint32_t nloops) { return DoNNetIteration(net, nloops); });
}

unsigned DoNNET() {
    const auto net = std::make_unique<NeuralNetwork>();
    return NeuralNetTestOn(*net);
}

}  // namespace kx
