// Test 6 (3-D rendering) is not built yet. Its thread exists and is released by the
// size handler like the others, but it draws nothing: it steps the sequence on at once
// and leaves its duration in the record 0.
#include "video/scope_state.h"
#include "video/scope_window.h"
#include "video/test_threads.h"

namespace kxscope {

void Do3D() {
    if (ScopeWindow* window = ScopeWindow::Instance(); window && !g_closing) {
        GlobalWindowSize = 7;
        window->SendSizeMessage();
    }
}

}  // namespace kxscope
