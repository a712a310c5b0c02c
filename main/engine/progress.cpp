/*
 * Keeps one open flag and one caption under a mutex and tells a single observer about each change.
 * Requests to retitle, repaint or close do nothing while no window is open.
 */
#include "main/engine/progress.h"

#include <mutex>

namespace kx {

std::atomic<float> globalpercent{0.0f};

namespace {

std::mutex g_mutex;
bool g_open = false;
std::string g_caption;
ProgressObserver g_observer;

// Takes the caller's held lock and releases it before calling the observer, which may therefore
// call back into these functions without deadlock. Observer and caption are copied first because
// another thread may replace them once the lock is gone.
void Notify(std::unique_lock<std::mutex>& lock, ProgressEvent event) {
    ProgressObserver observer = g_observer;
    std::string caption = g_caption;
    lock.unlock();
    if (observer) observer(event, caption, globalpercent.load());
}

}  // namespace

void SetProgressObserver(ProgressObserver observer) {
    std::lock_guard lock(g_mutex);
    g_observer = std::move(observer);
}

bool ProgressWindowExists() {
    std::lock_guard lock(g_mutex);
    return g_open;
}

std::string ProgressCaption() {
    std::lock_guard lock(g_mutex);
    return g_caption;
}

void OpenProgressWindow(const std::string& caption) {
    std::unique_lock lock(g_mutex);
    // A second open keeps the first caption and sends no event.
    if (g_open) return;
    g_open = true;
    g_caption = caption;
    Notify(lock, ProgressEvent::Opened);
}

void SetProgressCaption(const std::string& caption) {
    std::unique_lock lock(g_mutex);
    if (!g_open) return;
    g_caption = caption;
    Notify(lock, ProgressEvent::Retitled);
}

void RepaintProgress() {
    std::unique_lock lock(g_mutex);
    if (!g_open) return;
    Notify(lock, ProgressEvent::Repainted);
}

void CloseProgressWindow() {
    std::unique_lock lock(g_mutex);
    if (!g_open) return;
    g_open = false;
    Notify(lock, ProgressEvent::Closed);
}

void ProgressWindowDestroyed() {
    std::lock_guard lock(g_mutex);
    g_open = false;
}

}  // namespace kx
