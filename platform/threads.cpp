// Gated threads on POSIX threads, with Linux per-thread nice values and CPU affinity.
#include "platform/threads.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/finish_latch.h"
#include "platform/thread_guard.h"

namespace platform {

struct GatedThread::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;  // the thread has recorded its id
    bool released = false;
    bool dismissed = false;
    bool finished = false;
    bool failed = false;  // an exception escaped the body
    bool let_go = false;
    bool pinned = false;
    bool below_normal = false;  // fixed before the thread exists
    pid_t tid = 0;
    std::function<void()> body;
    // The waits (WaitForAll) this thread's end counts down; taken over when it finishes.
    std::vector<std::shared_ptr<FinishLatch>> waits;
    pthread_t thread{};
    bool joinable = false;
};

namespace {

pid_t CurrentTid() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// Reads a thread's nice value; `fallback` when the system does not tell.
int NiceOf(pid_t tid, int fallback) {
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    return current == -1 && errno != 0 ? fallback : current;
}

// Read while the program starts, before any thread raises its own priority.
const int g_normal_nice = NiceOf(CurrentTid(), 0);

// Sets a thread's nice value, within -20..19; kept silently when not permitted.
void SetNice(pid_t tid, int nice) {
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), std::clamp(nice, -20, 19));
}

// Moves a thread's nice value `steps` up (positive: lower priority).
void AddToNice(pid_t tid, int steps) {
    const int current = NiceOf(tid, INT_MIN);
    if (current != INT_MIN) SetNice(tid, current + steps);
}

void* ThreadMain(void* arg) {
    std::shared_ptr<GatedThread::State> state;
    {
        std::unique_ptr<std::shared_ptr<GatedThread::State>> handed(
            static_cast<std::shared_ptr<GatedThread::State>*>(arg));
        state = std::move(*handed);
    }
    const pid_t tid = CurrentTid();
    if (state->below_normal) SetNice(tid, BelowNormalNice());
    std::unique_lock lock(state->mutex);
    state->tid = tid;
    state->started = true;
    state->changed.notify_all();
    state->changed.wait(lock, [&] { return state->released || state->dismissed; });
    bool run = state->released;
    lock.unlock();
    const bool failed = run && !RunGuarded(state->body);
    std::vector<std::shared_ptr<FinishLatch>> waits;
    {
        std::lock_guard finish(state->mutex);
        state->finished = true;
        state->failed = failed;
        state->body = nullptr;
        waits.swap(state->waits);
    }
    state->changed.notify_all();
    for (const auto& wait : waits) wait->CountDown();
    // Held until the handle lets it go, so that the thread's exit is never inside a
    // timed pass.
    std::unique_lock hold(state->mutex);
    state->changed.wait(hold, [&] { return state->let_go; });
    return nullptr;
}

// Starts the system thread, on `cpu` when one is given, with a stack of `stack_bytes`
// (0: the default): the system applies the
// affinity before the thread's first instruction. The error number, 0 on success.
int StartThread(const std::shared_ptr<GatedThread::State>& state, const int* cpu,
                std::size_t stack_bytes) {
    pthread_attr_t attr;
    if (int error = ::pthread_attr_init(&attr); error != 0) return error;
    int error = 0;
    if (stack_bytes != 0)
        error = ::pthread_attr_setstacksize(
            &attr, std::max(stack_bytes, static_cast<std::size_t>(PTHREAD_STACK_MIN)));
    if (error == 0 && cpu) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(*cpu, &set);
        error = ::pthread_attr_setaffinity_np(&attr, sizeof(set), &set);
    }
    if (error == 0) {
        auto* handed = new std::shared_ptr<GatedThread::State>(state);
        error = ::pthread_create(&state->thread, &attr, ThreadMain, handed);
        if (error != 0) delete handed;
    }
    ::pthread_attr_destroy(&attr);
    state->joinable = error == 0;
    return error;
}

}  // namespace

GatedThread::GatedThread(GatedThread&&) noexcept = default;

GatedThread& GatedThread::operator=(GatedThread&& other) noexcept {
    if (this != &other) {
        Join();
        state_ = std::move(other.state_);
        failed_ = other.failed_;
    }
    return *this;
}

GatedThread::~GatedThread() {
    Join();
}

GatedThread GatedThread::Create(std::function<void()> body) {
    return Create(std::move(body), StartOptions{});
}

GatedThread GatedThread::Create(std::function<void()> body, const StartOptions& options) {
    GatedThread handle;
    if (fault::ShouldFail(fault::Point::ThreadCreation)) return handle;
    auto state = std::make_shared<State>();
    state->body = std::move(body);
    state->below_normal = options.below_normal;
    const bool pin = options.cpu && *options.cpu >= 0 && *options.cpu < CPU_SETSIZE &&
                     !fault::ShouldFail(fault::Point::Affinity);
    int error = StartThread(state, pin ? &*options.cpu : nullptr, options.stack_bytes);
    state->pinned = pin && error == 0;
    // EINVAL from a pinned start is the affinity refused; the thread starts unpinned.
    if (pin && error == EINVAL) error = StartThread(state, nullptr, options.stack_bytes);
    if (error != 0) return handle;
    handle.state_ = std::move(state);
    return handle;
}

bool GatedThread::pinned() const {
    return state_ && state_->pinned;
}

namespace {

// The thread's id once it has begun.
pid_t TidOf(GatedThread::State& state) {
    std::unique_lock lock(state.mutex);
    state.changed.wait(lock, [&] { return state.started; });
    return state.tid;
}

}  // namespace

int NormalNice() {
    return g_normal_nice;
}

// One nice step is the distance between normal and below-normal priority.
int BelowNormalNice() {
    return std::min(g_normal_nice + 1, 19);
}

void GatedThread::SetBelowNormalPriority() {
    if (state_) SetNice(TidOf(*state_), BelowNormalNice());
}

void RaiseCurrentThreadPriority(int steps) {
    AddToNice(CurrentTid(), -steps);
}

bool GatedThread::PinToCpu(int cpu) {
    if (!state_ || cpu < 0 || cpu >= CPU_SETSIZE) return false;
    if (fault::ShouldFail(fault::Point::Affinity)) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return ::sched_setaffinity(TidOf(*state_), sizeof(set), &set) == 0;
}

void GatedThread::Release() {
    if (!state_) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
    }
    state_->changed.notify_all();
}

bool GatedThread::finished() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->finished;
}

bool GatedThread::failed() const {
    if (!state_) return failed_;
    std::lock_guard lock(state_->mutex);
    return state_->failed;
}

void GatedThread::LetGo() {
    if (!state_) return;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->released) state_->dismissed = true;
        state_->let_go = true;
    }
    state_->changed.notify_all();
}

void GatedThread::Join() {
    if (!state_) return;
    LetGo();
    if (state_->joinable) {
        ::pthread_join(state_->thread, nullptr);
        state_->joinable = false;
    }
    {
        std::lock_guard lock(state_->mutex);
        failed_ = state_->failed;
    }
    state_.reset();
}

std::uint64_t GatedThread::id() const {
    return state_ ? static_cast<std::uint64_t>(TidOf(*state_)) : 0;
}

bool WaitForAll(const std::vector<GatedThread*>& threads, std::optional<std::uint32_t> bound_ms) {
    // Each unfinished thread counts the latch down as it ends, so the waiter sleeps until
    // the last one and is woken once. The one count held here keeps the latch from zero
    // while threads are still being entered.
    auto latch = std::make_shared<FinishLatch>(1);
    std::vector<std::shared_ptr<GatedThread::State>> entered;
    for (GatedThread* t : threads) {
        if (!t || !t->state_) continue;
        GatedThread::State& state = *t->state_;
        std::lock_guard lock(state.mutex);
        if (state.finished) continue;
        latch->Add(1);
        state.waits.push_back(latch);
        entered.push_back(t->state_);
    }
    latch->CountDown();
    if (latch->Wait(bound_ms)) return true;
    // The bound passed: the late threads forget this wait, so repeated bounded waits on a
    // long-running thread leave nothing behind.
    for (const auto& state : entered) {
        std::lock_guard lock(state->mutex);
        std::erase(state->waits, latch);
    }
    return false;
}

}  // namespace platform
