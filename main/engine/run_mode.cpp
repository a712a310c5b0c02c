/*
 * Holds two process-wide atomic flags, so threads can set and read them without a lock.
 */
#include "main/engine/run_mode.h"

#include <atomic>

namespace kx {

namespace {

std::atomic<bool> g_test_aborted{false};
std::atomic<bool> g_fatal{false};

}  // namespace

void ResetRunStatus() {
    // A fatal request stays set across runs until ClearFatalShutdown.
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
