// The drawing of tests 1 and 3, free of windows and threads: one group of figures into
// a painter, and one call of each of the four line-and-arc patterns. The tests call
// these on their windows' surfaces; the overhead bench calls them in a tight loop.
#pragma once

#include <QPainter>

#include "video/scope_state.h"

namespace kxscope {

// One group of test 1: a rectangle, an ellipse and a pie of one random colour in a box
// of a cx x cy window. cx and cy are greater than 0.
void DrawFigureGroup(QPainter& painter, int cx, int cy, RandomSources& random);

// The pen of one pattern call: 5 pixels, flat caps, mitred joins, a random colour.
QPen PatternPen(RandomSources& random);

// Pattern i (0..3) of test 3 with step counter P; returns the counter's new value.
int DrawPattern(QPainter& painter, int i, int P, RandomSources& random);

// The goal of test 1 (the quadrant layout comes at the half-way mark) and of test 3.
inline constexpr int kFigureHalfGoal = 600;
inline constexpr int kFigureGoal = 1200;
inline constexpr int kCurveGoal = 2200;

}  // namespace kxscope
