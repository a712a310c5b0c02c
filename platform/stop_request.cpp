#include "platform/stop_request.h"

#include <atomic>

namespace platform {
namespace {

// -1: no stop asked; 0: asked without a signal; otherwise the signal's number.
std::atomic<int> g_stop{-1};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler sets the request");

}  // namespace

bool RequestStop(int signal) {
    int none = -1;
    return g_stop.compare_exchange_strong(none, signal);
}

bool StopRequested() {
    return g_stop.load() >= 0;
}

int StopSignal() {
    const int stop = g_stop.load();
    return stop > 0 ? stop : 0;
}

void ClearStopRequest() {
    g_stop.store(-1);
}

}  // namespace platform
