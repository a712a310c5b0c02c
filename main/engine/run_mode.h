// The status of the run in progress (a test aborted, a fatal shutdown requested), which
// any thread of the run may set and the runner and the passes read. What a run is asked
// to do is its context (main/engine/run_context.h).
#pragma once

namespace kx {

// Clears the status at the start of a run.
void ResetRunStatus();
// A test ended with "Test Aborted!" or a run could not be started.
void NoteTestAborted();
bool TestAbortedThisRun();
// The fatal memory path: the program is to shut down. Passes stop at once, the harness
// starts no further run and GoMain returns; the host then ends the program.
void RequestFatalShutdown();
bool FatalShutdownRequested();
// For tests: forget a fatal request.
void ClearFatalShutdown();

}  // namespace kx
