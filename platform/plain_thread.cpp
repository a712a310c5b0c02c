#include "platform/plain_thread.h"

#include <system_error>

#include "platform/fault_injection.h"

namespace platform {

PlainThread& PlainThread::operator=(PlainThread&& other) noexcept {
    if (this != &other) {
        Join();
        thread_ = std::move(other.thread_);
    }
    return *this;
}

PlainThread::~PlainThread() { Join(); }

PlainThread PlainThread::Start(std::function<void()> body) {
    PlainThread handle;
    if (fault::ShouldFail(fault::Point::ThreadCreation)) return handle;
    try {
        handle.thread_ = std::thread(std::move(body));
    } catch (const std::system_error&) {
    }
    return handle;
}

void PlainThread::Join() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace platform
