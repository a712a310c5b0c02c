// Tests 2 (font scrolling), 4 (bitmaps), 5 (window invocation) and 6 (3-D rendering)
// are not built yet. Their threads exist and are released by the size handler like the
// others, but they draw nothing: each steps the sequence on at once and leaves its
// duration in the record 0.
#include "video/scope_state.h"
#include "video/scope_window.h"
#include "video/test_threads.h"

namespace kxscope {

void DrawTFonts() {
    if (ScopeWindow* window = ScopeWindow::Instance(); window && !g_closing) {
        GlobalWindowSize = 3;
        window->SendSizeMessage();
    }
}

void DrawBMP() {
    if (ScopeWindow* window = ScopeWindow::Instance(); window && !g_closing) {
        GlobalWindowSize = 5;
        window->SendSizeMessage();
    }
}

void WindwDraw() {
    if (ScopeWindow* window = ScopeWindow::Instance(); window && !g_closing) {
        GlobalWindowSize = 6;
        window->SendSizeMessage();
    }
}

void Do3D() {
    if (ScopeWindow* window = ScopeWindow::Instance(); window && !g_closing) {
        GlobalWindowSize = 7;
        window->SendSizeMessage();
    }
}

}  // namespace kxscope
