#include "platform/signal_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>

#include "platform/stop_request.h"

namespace platform {
namespace {

// The waitid id type of a process descriptor (Linux 5.4).
constexpr idtype_t kPidfdIdType = static_cast<idtype_t>(3);

// Slots are claimed under a mutex and read by the handler with atomics only. The files
// and children come first in the number space of CleanupSlot, in that order.
constexpr int kFileSlots = 8;
constexpr int kChildSlots = 4;
struct FileSlot {
    std::atomic<bool> used{false};
    char path[PATH_MAX] = {};
};
struct ChildSlot {
    std::atomic<bool> used{false};
    std::atomic<int> pid{0};
    std::atomic<int> pidfd{-1};
};
std::array<FileSlot, kFileSlots> g_files;
std::array<ChildSlot, kChildSlots> g_children;
std::mutex g_mutex;
// Children being started and not yet on the list.
std::atomic<int> g_starting{0};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_previous[std::size(kSignals)];
struct sigaction g_cleanup_action;
// The first SIGINT or SIGTERM is a stop request rather than the end.
std::atomic<bool> g_stop_first{false};

// A child asked to end gets this long before it is ended by force.
constexpr int kGraceSteps = 200;
constexpr long kStepNanoseconds = 10'000'000;

int SignalChild(int pid, int pidfd, int signal) {
    if (pidfd >= 0)
        return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
    return ::kill(pid, signal);
}

// Reaps the child if it has ended; true when it is gone (also when it was reaped elsewhere).
bool ReapChild(int pid, int pidfd, bool block) {
    const int options = WEXITED | (block ? 0 : WNOHANG);
    for (;;) {
        siginfo_t info;
        std::memset(&info, 0, sizeof info);
        const int got = pidfd >= 0
                            ? ::waitid(kPidfdIdType, static_cast<id_t>(pidfd), &info, options)
                            : ::waitid(P_PID, static_cast<id_t>(pid), &info, options);
        if (got == 0) return info.si_pid != 0;
        if (errno != EINTR) return true;
    }
}

// Only async-signal-safe calls from here on.

// A start that is under way puts its child on the list in a moment; its thread does not
// take the signals meanwhile, so waiting here cannot hold it up.
void WaitForStartsInProgress() {
    const timespec pause{0, kStepNanoseconds};
    for (int step = 0; g_starting.load() > 0 && step < kGraceSteps; ++step)
        ::nanosleep(&pause, nullptr);
}

void StopChildren() {
    WaitForStartsInProgress();
    bool waiting[kChildSlots] = {};
    bool any = false;
    for (int i = 0; i < kChildSlots; ++i) {
        ChildSlot& child = g_children[static_cast<std::size_t>(i)];
        if (!child.used.load()) continue;
        if (SignalChild(child.pid.load(), child.pidfd.load(), SIGTERM) != 0) continue;
        waiting[i] = any = true;
    }
    for (int step = 0; any && step < kGraceSteps; ++step) {
        any = false;
        for (int i = 0; i < kChildSlots; ++i) {
            if (!waiting[i]) continue;
            const ChildSlot& child = g_children[static_cast<std::size_t>(i)];
            waiting[i] = !ReapChild(child.pid.load(), child.pidfd.load(), false);
            any = any || waiting[i];
        }
        const timespec pause{0, kStepNanoseconds};
        if (any) ::nanosleep(&pause, nullptr);
    }
    for (int i = 0; i < kChildSlots; ++i) {
        if (!waiting[i]) continue;
        const ChildSlot& child = g_children[static_cast<std::size_t>(i)];
        SignalChild(child.pid.load(), child.pidfd.load(), SIGKILL);
        ReapChild(child.pid.load(), child.pidfd.load(), true);
    }
}

bool TakenAsStop(int signal) {
    if (!g_stop_first.load() || (signal != SIGINT && signal != SIGTERM)) return false;
    // The handler of another signal may be running on another thread at this moment;
    // only the one that makes the request takes its signal as the stop.
    if (!RequestStop(signal)) return false;
    // The handler was reset on entry; the next signal ends the program.
    ::sigaction(signal, &g_cleanup_action, nullptr);
    return true;
}

void CleanUpOnSignal(int signal) {
    const int saved_errno = errno;
    if (TakenAsStop(signal)) {
        errno = saved_errno;
        return;
    }
    StopChildren();
    for (FileSlot& file : g_files)
        if (file.used.load()) ::unlink(file.path);
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (kSignals[i] == signal) ::sigaction(signal, &g_previous[i], nullptr);
    errno = saved_errno;
    ::raise(signal);
}

void InstallHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_cleanup_action.sa_handler = CleanUpOnSignal;
        // The others of the set wait while one cleans up.
        sigemptyset(&g_cleanup_action.sa_mask);
        for (int other : kSignals) sigaddset(&g_cleanup_action.sa_mask, other);
        g_cleanup_action.sa_flags = SA_RESETHAND;
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            struct sigaction current {};
            if (::sigaction(kSignals[i], nullptr, &current) != 0) continue;
            if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO)) continue;
            g_previous[i] = current;
            ::sigaction(kSignals[i], &g_cleanup_action, nullptr);
        }
    });
}

}  // namespace

CleanupSlot RemoveFileOnSignal(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    InstallHandler();
    std::lock_guard lock(g_mutex);
    for (int i = 0; i < kFileSlots; ++i) {
        FileSlot& file = g_files[static_cast<std::size_t>(i)];
        if (file.used.load()) continue;
        std::memcpy(file.path, path.c_str(), path.size() + 1);
        file.used.store(true);
        return i;
    }
    return -1;
}

CleanupSlot StopChildOnSignal(int pid, int pidfd) {
    if (pid <= 0) return -1;
    InstallHandler();
    std::lock_guard lock(g_mutex);
    for (int i = 0; i < kChildSlots; ++i) {
        ChildSlot& child = g_children[static_cast<std::size_t>(i)];
        if (child.used.load()) continue;
        child.pid.store(pid);
        child.pidfd.store(pidfd);
        child.used.store(true);
        return kFileSlots + i;
    }
    return -1;
}

ChildStartGuard::ChildStartGuard() {
    InstallHandler();
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : kSignals) sigaddset(&signals, signal);
    ::pthread_sigmask(SIG_BLOCK, &signals, &before_);
    ++g_starting;
}

ChildStartGuard::~ChildStartGuard() {
    --g_starting;
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void StopOnFirstSignal() {
    g_stop_first.store(true);
    InstallHandler();
}

void ForgetOnSignal(CleanupSlot& slot) {
    if (slot < 0) return;
    if (slot < kFileSlots)
        g_files[static_cast<std::size_t>(slot)].used.store(false);
    else if (slot < kFileSlots + kChildSlots)
        g_children[static_cast<std::size_t>(slot - kFileSlots)].used.store(false);
    slot = -1;
}

}  // namespace platform
