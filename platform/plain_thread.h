// A thread that runs its body at once and is joined: no gate, no hand-shake with its
// creator and no hold after the body, for steps that are created, started and waited
// for one at a time.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

class PlainThread {
  public:
    PlainThread() = default;
    PlainThread(PlainThread&&) noexcept = default;
    PlainThread& operator=(PlainThread&& other) noexcept;
    PlainThread(const PlainThread&) = delete;
    PlainThread& operator=(const PlainThread&) = delete;
    // Waits for the thread.
    ~PlainThread();

    // Starts a thread running `body` under the thread guard. Returns an empty handle when the
    // system (or an injected fault) refuses the thread.
    static PlainThread Start(std::function<void()> body);

    bool valid() const { return thread_.joinable(); }
    // Waits for the body to end; nothing for an empty handle.
    void Join();
    // Whether an exception escaped the body (shown as a box); read after Join.
    bool failed() const { return failed_ && *failed_; }

  private:
    std::thread thread_;
    std::unique_ptr<std::atomic<bool>> failed_;
};

}  // namespace platform
