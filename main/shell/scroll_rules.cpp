/*
 * Integer arithmetic without state for scrolling two text windows. A request becomes a signed step
 * through RequestedStep, and StepAllowed then tells whether that step fits the range.
 */
#include "main/shell/scroll_rules.h"

#include <algorithm>

namespace kx {

TextMetrics MakeTextMetrics(int average_char_width, int line_height, bool variable_pitch) {
    TextMetrics m;
    m.nXChar = std::max(1, average_char_width);
    m.nYChar = std::max(1, line_height);
    // Whole-number division: a width of 8 gives 12 with variable pitch and 8 with fixed, so
    // nMaxWidth is 480 + 216 = 696 in the first case.
    m.nCaps = (variable_pitch ? 3 : 2) * m.nXChar / 2;
    m.nMaxWidth = 60 * m.nXChar + 18 * m.nCaps;
    return m;
}

int VerticalScrollMax(int height, int line_height) {
    // A height of 400 with lines of 16 gives 402 - 25 = 377.
    return std::max(0, height + 2 - height / std::max(1, line_height));
}

int HorizontalScrollMax(int width, int max_width, int extra) {
    const int half = width / 2;
    return std::max(0, (max_width - half) / std::max(1, half) + extra);
}

int RequestedStep(ScrollRequest request, int pos, int max, int page, int thumb) {
    switch (request) {
        case ScrollRequest::LineBack:
            return -1;
        case ScrollRequest::LineForward:
            return 1;
        case ScrollRequest::PageBack:
            return -page;
        case ScrollRequest::PageForward:
            return page;
        case ScrollRequest::ThumbReleased:
            return thumb - pos;
        case ScrollRequest::ThumbTracking:
            // Dragging gives no step; the position changes on release.
            return 0;
        case ScrollRequest::Top:
            return -pos;
        case ScrollRequest::Bottom:
            return max - pos;
    }
    return 0;
}

bool StepAllowed(int pos, int max, int step) {
    // At position 5 of 10 a step of 8 is cut to 5, differs and is refused.
    return std::max(-pos, std::min(step, max - pos)) == step;
}

int FollowingPosition(int pos, int max, int last, int visible) {
    return std::min(max, std::max(pos, last + 2 - visible));
}

}  // namespace kx
