#include "platform/thread_guard.h"

#include <exception>
#include <string>

#include "platform/message_sink.h"

namespace platform {
namespace {

void Report(const std::string& cause) noexcept {
    try {
        ShowMessage("The operation ended with an unexpected error.", "Thread Exception",
                    MessageIcon::Error, MessageButtons::Ok, cause);
    } catch (...) {
        // The box itself failed (no memory); the owner still sees the failure.
    }
}

}  // namespace

bool RunGuarded(const std::function<void()>& body) noexcept {
    try {
        if (body) body();
        return true;
    } catch (const std::exception& e) {
        Report(e.what());
    } catch (...) {
        Report("an exception of an unknown kind");
    }
    return false;
}

}  // namespace platform
