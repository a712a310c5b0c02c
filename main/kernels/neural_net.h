// Test 9, the neural network: back-propagation training of a 35-8-8 network on 5 x 7
// pixel letters until it reproduces their character codes within 0.1.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "main/engine/test_records.h"

namespace kx {

constexpr int kNetInputs = 35;  // 7 rows of 5 pixels
constexpr int kNetMiddle = 8;
constexpr int kNetOutputs = 8;  // the bits of the character code
constexpr int kMostPatterns = 10;

// The network, process-wide.
extern double in_pats[kMostPatterns][kNetInputs];
extern double out_pats[kMostPatterns][kNetOutputs];
extern double mid_wts[kNetMiddle][kNetInputs];
extern double out_wts[kNetOutputs][kNetMiddle];
extern double mid_out[kNetMiddle];
extern double out_out[kNetOutputs];
extern double mid_error[kNetMiddle];
extern double out_error[kNetOutputs];
extern double mid_wt_change[kNetMiddle][kNetInputs];
extern double out_wt_change[kNetOutputs][kNetMiddle];
extern double mid_wt_cum_change[kNetMiddle][kNetInputs];
extern double out_wt_cum_change[kNetOutputs][kNetMiddle];
extern double tot_out_error[kMostPatterns];
extern double avg_out_error[kMostPatterns];
extern double worst_error;
extern double average_error;

extern int numpats;
extern int iteration_count;
extern int numpasses;
extern int learned;

// The pattern table read by read_data_file, one string per line. It views the built-in
// table of the letters A to Z unless pointed elsewhere.
extern std::span<const char* const> nnetbuffer;
// The built-in table itself.
std::span<const char* const> BuiltInLetterTable();

unsigned DoNNET();
std::uint32_t DoNNetIteration(std::uint32_t nloops);

int read_data_file();
void randomize_wts();
void zero_changes();
void move_wt_changes();
void do_mid_forward(int patt);
void do_out_forward();
void do_forward_pass(int patt);
void do_out_error(int patt);
void do_mid_error();
void adjust_out_wts();
void adjust_mid_wts(int patt);
void do_back_pass(int patt);
void worst_pass_error();
int check_out_error();

// One training step of the multi-threaded mode on a thread of its own, started at once
// and waited for. False, after the "Thread Exception" box, when the thread cannot be had.
bool RunStepOnOwnThread(std::function<void()> step);

// A pass of nloops networks returning its ticks: DoNNetIteration, or a stand-in.
using NetworkPass = std::function<std::uint32_t(std::uint32_t nloops)>;
// The test after its untimed pause: loads the patterns, calibrates `loops` when `adjust`
// is 0, runs timed passes of `pass` until request_secs and stores the rate. Returns 0.
unsigned MeasureNetworks(const NetworkPass& pass);

}  // namespace kx
