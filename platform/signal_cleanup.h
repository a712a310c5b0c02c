// What a program undoes when a signal that ends it by default arrives (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT): the programs it started are stopped and reaped, then the files it
// must not leave behind are removed, and the signal ends the program as it would have.
// A signal the program ignores or handles itself is left alone.
#pragma once

#include <signal.h>

#include <string>

namespace platform {

// A claimed place in the list the signal handler reads; -1 when none is free.
using CleanupSlot = int;

// The file at `path` is removed if a signal ends the program.
CleanupSlot RemoveFileOnSignal(const std::string& path);
// The child `pid` (with `pidfd`, its process descriptor, or -1 where the system gives
// none) is stopped if a signal ends the program: asked to end, ended by force after a
// short grace, and reaped, so it is gone before the program is.
CleanupSlot StopChildOnSignal(int pid, int pidfd);
// Takes the entry out of the list; the slot becomes -1.
void ForgetOnSignal(CleanupSlot& slot);

// The first SIGINT or SIGTERM asks the run to stop (platform/stop_request.h) and the
// program goes on; the next signal of the set ends it with the clean-up above.
void StopOnFirstSignal();

// Held while a child is started and put on the list, so that no signal ends the
// program in between and leaves the child behind: the starting thread does not take the
// signals meanwhile (one that comes is handled when the guard ends, with the child on
// the list), and a handler that runs on another thread waits for the start to be over.
// The child is given the signal mask from before the guard (`MaskBefore`) by the
// starter, so it does not inherit the blocked signals.
class ChildStartGuard {
  public:
    ChildStartGuard();
    ~ChildStartGuard();
    ChildStartGuard(const ChildStartGuard&) = delete;
    ChildStartGuard& operator=(const ChildStartGuard&) = delete;
    const sigset_t& MaskBefore() const { return before_; }

  private:
    sigset_t before_;
};

}  // namespace platform
