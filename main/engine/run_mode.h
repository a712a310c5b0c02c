// Run-mode flags shared by the shell, the settings and the engine, and the status of
// the run in progress (a test aborted, a fatal shutdown requested).
#pragma once

#include <atomic>
#include <cstdint>

namespace kx {

// 1 = multi-threaded passes, 0 = single-threaded.
extern std::atomic<int> valueyesno;
// 1 = long test, 0 = short test.
extern std::atomic<int> valuelongtest;
// Processors the process may run on.
extern std::atomic<int> numprocessors;
// 0 all tests, 1 CPU, 2 disk, 3 video.
extern std::atomic<std::uint32_t> TestValue;

// The drives chosen for the disk test, one flag per Test Drives item (116..126).
extern std::atomic<int> DRIVECHOSEN[11];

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
