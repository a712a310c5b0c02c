// Test 9, the neural network: back-propagation training of a 35-8-8 network on 5 x 7
// pixel letters until it reproduces their character codes within 0.1.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "main/engine/test_records.h"

namespace kx {

// The test's settings, calibration and result, which the test table names.
struct NNetStruct {
    std::uint32_t request_secs;
    std::uint32_t loops;
    double iterspersec;
    int adjust;
};

extern NNetStruct global_nnetstruct;

constexpr int kNetInputs = 35;  // 7 rows of 5 pixels
constexpr int kNetMiddle = 8;
constexpr int kNetOutputs = 8;  // the bits of the character code
constexpr int kMostPatterns = 10;

// The built-in pattern table: the letters A to Z, one string per line.
std::span<const char* const> BuiltInLetterTable();

// One network's working state: the pattern table it loads, the loaded patterns, the
// weights and their changes, the outputs and errors of the step in progress, and the
// training's counts. The test's entry trains one of its own; each pass retrains it.
struct NeuralNetwork {
    std::span<const char* const> pattern_lines = BuiltInLetterTable();  // read_data_file reads it
    double in_pats[kMostPatterns][kNetInputs] = {};
    double out_pats[kMostPatterns][kNetOutputs] = {};
    double mid_wts[kNetMiddle][kNetInputs] = {};
    double out_wts[kNetOutputs][kNetMiddle] = {};
    double mid_out[kNetMiddle] = {};
    double out_out[kNetOutputs] = {};
    double mid_error[kNetMiddle] = {};
    double out_error[kNetOutputs] = {};
    double mid_wt_change[kNetMiddle][kNetInputs] = {};
    double out_wt_change[kNetOutputs][kNetMiddle] = {};
    double mid_wt_cum_change[kNetMiddle][kNetInputs] = {};
    double out_wt_cum_change[kNetOutputs][kNetMiddle] = {};
    double tot_out_error[kMostPatterns] = {};
    double avg_out_error[kMostPatterns] = {};
    double worst_error = 0.0;
    double average_error = 0.0;

    int numpats = 0;
    int iteration_count = 0;
    int numpasses = 0;
    int learned = 0;
};

// The test's entry: NeuralNetTestOn a network of its own.
unsigned DoNNET();
// The test on `net`: an untimed pause of a second, then MeasureNetworks with passes of
// DoNNetIteration. Returns 0.
unsigned NeuralNetTestOn(NeuralNetwork& net);
// A pass training `net` nloops times over.
std::uint32_t DoNNetIteration(NeuralNetwork& net, std::uint32_t nloops);

int read_data_file(NeuralNetwork& net);
void randomize_wts(NeuralNetwork& net);
void zero_changes(NeuralNetwork& net);
void move_wt_changes(NeuralNetwork& net);
void do_mid_forward(NeuralNetwork& net, int patt);
void do_out_forward(NeuralNetwork& net);
void do_forward_pass(NeuralNetwork& net, int patt);
void do_out_error(NeuralNetwork& net, int patt);
void do_mid_error(NeuralNetwork& net);
void adjust_out_wts(NeuralNetwork& net);
void adjust_mid_wts(NeuralNetwork& net, int patt);
void do_back_pass(NeuralNetwork& net, int patt);
void worst_pass_error(NeuralNetwork& net);
int check_out_error(NeuralNetwork& net);

// One training step of the multi-threaded mode on a thread of its own, started at once
// and waited for. False, after the "Thread Exception" box, when the thread cannot be had.
bool RunStepOnOwnThread(std::function<void()> step);

// A pass of nloops networks returning its ticks: DoNNetIteration, or a stand-in.
using NetworkPass = std::function<std::uint32_t(std::uint32_t nloops)>;
// The test after its untimed pause: loads the patterns into `net`, calibrates `loops`
// when `adjust` is 0, runs timed passes of `pass` until request_secs and stores the
// rate. Returns 0.
unsigned MeasureNetworks(NeuralNetwork& net, const NetworkPass& pass);

}  // namespace kx
