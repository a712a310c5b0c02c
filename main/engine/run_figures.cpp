#include "main/engine/run_figures.h"

#include <mutex>

namespace kx {
namespace {

// The disk and video parts may record from threads of their own.
std::mutex g_mutex;
std::vector<RunFigure> g_figures;

}  // namespace

void ClearRunFigures() {
    std::lock_guard lock(g_mutex);
    g_figures.clear();
}

void RecordRunFigure(RunFigure figure) {
    std::lock_guard lock(g_mutex);
    g_figures.push_back(std::move(figure));
}

std::vector<RunFigure> RunFigures() {
    std::lock_guard lock(g_mutex);
    return g_figures;
}

}  // namespace kx
