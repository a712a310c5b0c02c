/*
 * Runs a body on its own std::thread and ties the thread to its handle: destroying or overwriting
 * the handle waits for the body to end.
 */
#include "platform/plain_thread.h"

#include <system_error>

#include "platform/fault_injection.h"
#include "platform/thread_guard.h"

namespace platform {

PlainThread& PlainThread::operator=(PlainThread&& other) noexcept {
    if (this != &other) {
        // Assigning over a std::thread that is still joinable would terminate the program.
        Join();
        thread_ = std::move(other.thread_);
        failed_ = std::move(other.failed_);
    }
    return *this;
}

PlainThread::~PlainThread() {
    Join();
}

PlainThread PlainThread::Start(std::function<void()> body) {
    PlainThread handle;
    if (fault::ShouldFail(fault::Point::ThreadCreation)) return handle;
    // The flag is on the heap so that the running thread's pointer to it stays valid when the
    // handle is moved.
    handle.failed_ = std::make_unique<std::atomic<bool>>(false);
    try {
        handle.thread_ = std::thread([body = std::move(body), failed = handle.failed_.get()] {
            if (!RunGuarded(body)) *failed = true;
        });
    } catch (const std::system_error&) {
    }
    return handle;
}

void PlainThread::Join() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace platform
