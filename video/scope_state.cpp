#include "video/scope_state.h"

namespace kxscope {

std::atomic<int> GlobalWindowSize{0};
std::atomic<int> iState[4];
std::atomic<int> goal_reached[4];
std::atomic<int> numtests2[4];
std::atomic<int> numtests{0};
std::atomic<std::int64_t> tempvalue[3];
std::atomic<int> rectvalue[12];
std::atomic<std::int64_t> tempvalue2[4][4];
std::atomic<int> iRectCount[4];
std::atomic<int> iCurveCount[4];
std::atomic<std::int32_t> received_command{0};
std::atomic<int> bTerminate{0};
std::atomic<int> iRandSeed{0};
int nXChar = 0, nYChar = 1, nCaps = 0, nMaxWidth = 0;
int nXClnt = 0, nYClnt = 0, nVPos = 0, nVMax = 0, nHPos = 0, nHMax = 0;
kx::TIMES times;
std::atomic<bool> g_closing{false};

void ResetScopeState() {
    GlobalWindowSize = 0;
    for (int i = 0; i < 4; ++i) {
        iState[i] = 200;
        goal_reached[i] = 0;
        numtests2[i] = 0;
        iRectCount[i] = 0;
        iCurveCount[i] = 0;
        for (auto& v : tempvalue2[i]) v = 0;
    }
    numtests = 0;
    for (auto& v : tempvalue) v = 0;
    for (auto& v : rectvalue) v = 0;
    received_command = 0;
    bTerminate = 0;
    iRandSeed = 0;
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
