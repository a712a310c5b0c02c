// Test 6's frames, callable on any OpenGL window (the test's thread, the overhead bench
// and the tests use them). Each returns false when no context could be had.
#pragma once

#include <QSize>
#include <QWindow>
#include <functional>

namespace kxscope {

// One wave frame: two threads, each drawing one half in its own context. `after_frame`,
// when given, is called by the thread that finishes last, with its context current and
// the whole frame drawn and that context's format (the tests read the frame back there).
bool draw_scene(QWindow* window, QSize size,
                const std::function<void(const QSurfaceFormat&)>& after_frame = {});
// Six city frames in a context of the calling thread.
bool CreateScene(QWindow* window, QSize size);

}  // namespace kxscope
