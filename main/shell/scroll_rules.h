// The scrolling arithmetic of the results and "Specifics" windows: the ranges computed
// from the client size (in pixels, so the view can be scrolled past the text) and the
// rule that a step which would leave the range is ignored, not shortened.
#pragma once

namespace kx {

struct TextMetrics {
    int nXChar = 8;     // average character width
    int nYChar = 16;    // character height plus external leading
    int nCaps = 12;     // width of a capital
    int nMaxWidth = 0;  // 60 * nXChar + 18 * nCaps
};

// nCaps and nMaxWidth from the character width and whether the font has variable pitch.
TextMetrics MakeTextMetrics(int average_char_width, int line_height, bool variable_pitch);

// max(0, H + 2 - H / line_height).
int VerticalScrollMax(int height, int line_height);
// max(0, (max_width - W/2) / max(1, W/2) + extra).
int HorizontalScrollMax(int width, int max_width, int extra);

enum class ScrollRequest {
    LineBack,
    LineForward,
    PageBack,
    PageForward,
    ThumbReleased,
    ThumbTracking,
    Top,
    Bottom
};

// The step a request asks for; `thumb` is the thumb's position for ThumbReleased and
// `page` the page step (8 horizontally, max(1, H / line height) vertically).
int RequestedStep(ScrollRequest request, int pos, int max, int page, int thumb);
// Whether the step keeps the position inside 0..max: max(-pos, min(step, max - pos)) == step.
bool StepAllowed(int pos, int max, int step);

// The first shown line that keeps line `last` (0-based) whole in a view of `visible`
// lines, drawn one line below the top: the position only moves forward from `pos`, and
// never past `max`. This is how the view follows a report being written, not a step.
int FollowingPosition(int pos, int max, int last, int visible);

}  // namespace kx
