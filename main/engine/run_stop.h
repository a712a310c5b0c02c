// Stopping a run at a safe point: the end of a pass, of a test run or of a disk or video
// step, never in the middle of a thread's work. The request comes from
// platform/stop_request.h; the test that it leaves unfinished ends with "Test Aborted!".
#pragma once

namespace kx {

// True when the run is to stop here. The first call of a run that sees the request
// writes "Test Aborted!" for the unfinished test and notes the test as aborted.
bool StopAtSafePoint();
// Whether this run was stopped (the line has been written).
bool StoppedThisRun();
// A new run writes the line again when it is stopped.
void ResetStopLine();

}  // namespace kx
