/*
 * Keeps one process-wide list of report lines and passes appended lines to a listener. Two locks
 * split the work: one guards the lines for short reads and writes, the other spans an append
 * together with its listener call and is taken first.
 */
#include "main/engine/results_text.h"

#include <mutex>

namespace kx {

struct ResultsText::Impl {
    mutable std::mutex mutex;  // guards lines
    std::vector<std::string> lines;
    std::mutex listener_mutex;  // keeps listener calls in append order
    Listener listener;
};

ResultsText::Impl& ResultsText::impl() const {
    static Impl instance;
    return instance;
}

void ResultsText::Append(const std::string& line) {
    Impl& d = impl();
    std::lock_guard order(d.listener_mutex);
    std::size_t index;
    {
        std::lock_guard lock(d.mutex);
        index = d.lines.size();
        d.lines.push_back(line);
    }
    // Called with the lines unlocked, so the listener can read them; calling Append or SetListener
    // from it would lock listener_mutex twice on one thread.
    if (d.listener) d.listener(index, line);
}

void ResultsText::Clear() {
    std::lock_guard lock(impl().mutex);
    impl().lines.clear();
}

std::size_t ResultsText::num() const {
    std::lock_guard lock(impl().mutex);
    return impl().lines.size();
}

std::vector<std::string> ResultsText::Lines() const {
    std::lock_guard lock(impl().mutex);
    return impl().lines;
}

// The listener is not told of this, nor of Clear.
void ResultsText::Replace(std::vector<std::string> lines) {
    std::lock_guard lock(impl().mutex);
    impl().lines = std::move(lines);
}

void ResultsText::SetListener(Listener listener) {
    std::lock_guard order(impl().listener_mutex);
    impl().listener = std::move(listener);
}

ResultsText& szGreeting() {
    static ResultsText text;
    return text;
}

void output_string(const char* buffer) {
    szGreeting().Append(buffer ? buffer : "");
}

void passtring(const char* buffer) {
    output_string(buffer);
}

}  // namespace kx
