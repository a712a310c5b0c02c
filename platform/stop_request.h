// The request to stop a run at its next safe point: set by a window's Stop Test, or by
// the first SIGINT or SIGTERM where the program takes that signal as a stop
// (StopOnFirstSignal in platform/signal_cleanup.h). The flag is a lock-free atomic, so
// a signal handler may set it.
#pragma once

namespace platform {

// Asks the run in progress to stop; `signal` is the signal that asked (0: none). True
// for the one call that made the request, false when a stop was already asked (two
// signals handled on two threads at once cannot both be the first).
bool RequestStop(int signal = 0);
bool StopRequested();
// The signal that asked for the stop; 0 when none did (or no stop was asked).
int StopSignal();
// Forgets the request, before a run that is to go to its end.
void ClearStopRequest();

}  // namespace platform
