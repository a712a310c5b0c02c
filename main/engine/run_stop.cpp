/*
 * Turns a pending stop request into one "Test Aborted!" line and one aborted-test note per run.
 */
#include "main/engine/run_stop.h"

#include <atomic>

#include "main/engine/results_text.h"
#include "main/engine/run_mode.h"
#include "platform/stop_request.h"

namespace kx {
namespace {

std::atomic<bool> g_line_written{false};

}  // namespace

bool StopAtSafePoint() {
    if (!platform::StopRequested()) return false;
    // The exchange lets one caller through even when several threads arrive together; the others
    // just return true.
    if (!g_line_written.exchange(true)) {
        passtring("Test Aborted!");
        NoteTestAborted();
    }
    return true;
}

bool StoppedThisRun() {
    return g_line_written;
}

void ResetStopLine() {
    g_line_written = false;
}

}  // namespace kx
