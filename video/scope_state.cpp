#include "video/scope_state.h"

namespace kxscope {

std::atomic<int> GlobalWindowSize{0};
std::atomic<int> thread_state[4];
std::atomic<int> goal_reached[4];
std::atomic<int> thread_round[4];
std::atomic<int> rounds_run{0};
std::atomic<std::int64_t> round_us[3];
std::atomic<int> round_items[12];
std::atomic<std::int64_t> thread_round_us[4][4];
std::atomic<int> rects_drawn[4];
std::atomic<int> curves_drawn[4];
std::atomic<std::int32_t> received_command{0};
std::atomic<int> stop_reading{0};
std::atomic<int> next_random_seed{0};
int nXChar = 0, nYChar = 1, nCaps = 0, nMaxWidth = 0;
int nXClnt = 0, nYClnt = 0, nVPos = 0, nVMax = 0, nHPos = 0, nHMax = 0;
kx::TIMES times;
std::atomic<bool> g_closing{false};

void ResetScopeState() {
    GlobalWindowSize = 0;
    for (int i = 0; i < 4; ++i) {
        thread_state[i] = 200;
        goal_reached[i] = 0;
        thread_round[i] = 0;
        rects_drawn[i] = 0;
        curves_drawn[i] = 0;
        for (auto& v : thread_round_us[i]) v = 0;
    }
    rounds_run = 0;
    for (auto& v : round_us) v = 0;
    for (auto& v : round_items) v = 0;
    received_command = 0;
    stop_reading = 0;
    next_random_seed = 0;
    nXChar = 0, nYChar = 1, nCaps = 0, nMaxWidth = 0;
    nXClnt = nYClnt = nVPos = nVMax = nHPos = nHMax = 0;
    times = {};
    g_closing = false;
}

RandomSources& ThreadRandom() {
    thread_local RandomSources sources;
    return sources;
}

}  // namespace kxscope
