// Gated threads on std::thread, with Linux per-thread nice values and CPU affinity.
#include "platform/threads.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/finish_latch.h"

namespace platform {

struct GatedThread::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;  // the thread has recorded its id
    bool released = false;
    bool dismissed = false;
    bool finished = false;
    bool let_go = false;
    pid_t tid = 0;
    std::function<void()> body;
    // The waits (WaitForAll) this thread's end counts down; taken over when it finishes.
    std::vector<std::shared_ptr<FinishLatch>> waits;
    std::thread thread;
};

namespace {

void ThreadMain(const std::shared_ptr<GatedThread::State>& state) {
    std::unique_lock lock(state->mutex);
    state->tid = static_cast<pid_t>(::syscall(SYS_gettid));
    state->started = true;
    state->changed.notify_all();
    state->changed.wait(lock, [&] { return state->released || state->dismissed; });
    bool run = state->released;
    lock.unlock();
    if (run && state->body) state->body();
    std::vector<std::shared_ptr<FinishLatch>> waits;
    {
        std::lock_guard finish(state->mutex);
        state->finished = true;
        state->body = nullptr;
        waits.swap(state->waits);
    }
    state->changed.notify_all();
    for (const auto& wait : waits) wait->CountDown();
    // Held until the handle lets it go, so that the thread's exit is never inside a
    // timed pass.
    std::unique_lock hold(state->mutex);
    state->changed.wait(hold, [&] { return state->let_go; });
}

}  // namespace

GatedThread::GatedThread(GatedThread&&) noexcept = default;

GatedThread& GatedThread::operator=(GatedThread&& other) noexcept {
    if (this != &other) {
        Join();
        state_ = std::move(other.state_);
    }
    return *this;
}

GatedThread::~GatedThread() { Join(); }

GatedThread GatedThread::Create(std::function<void()> body) {
    GatedThread handle;
    if (fault::ShouldFail(fault::Point::ThreadCreation)) return handle;
    auto state = std::make_shared<State>();
    state->body = std::move(body);
    try {
        state->thread = std::thread(ThreadMain, state);
    } catch (const std::system_error&) {
        return handle;
    }
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] { return state->started; });
    lock.unlock();
    handle.state_ = std::move(state);
    return handle;
}

void GatedThread::SetBelowNormalPriority() {
    if (!state_) return;
    errno = 0;
    int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(state_->tid));
    if (current == -1 && errno != 0) return;
    // One nice step is the distance between normal and below-normal priority.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(state_->tid), current < 19 ? current + 1 : 19);
}

void RaiseCurrentThreadPriority(int steps) {
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    int current = ::getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0) return;
    (void)::setpriority(PRIO_PROCESS, tid, current - steps > -20 ? current - steps : -20);
}

bool GatedThread::PinToCpu(int cpu) {
    if (!state_ || cpu < 0 || cpu >= CPU_SETSIZE) return false;
    if (fault::ShouldFail(fault::Point::Affinity)) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return ::sched_setaffinity(state_->tid, sizeof(set), &set) == 0;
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
    if (state_->thread.joinable()) state_->thread.join();
    state_.reset();
}

std::uint64_t GatedThread::id() const { return state_ ? static_cast<std::uint64_t>(state_->tid) : 0; }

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
