#include "main/engine/run_mode.h"

namespace kx {

std::atomic<int> valueyesno{0};
std::atomic<int> valuelongtest{0};
std::atomic<int> numprocessors{1};
std::atomic<std::uint32_t> TestValue{1};

std::atomic<int> DRIVECHOSEN[11] = {};

namespace {

std::atomic<bool> g_test_aborted{false};
std::atomic<bool> g_fatal{false};

}  // namespace

void ResetRunStatus() {
    g_test_aborted = false;
}
void NoteTestAborted() {
    g_test_aborted = true;
}
bool TestAbortedThisRun() {
    return g_test_aborted;
}
void RequestFatalShutdown() {
    g_fatal = true;
}
bool FatalShutdownRequested() {
    return g_fatal;
}
void ClearFatalShutdown() {
    g_fatal = false;
}

}  // namespace kx
