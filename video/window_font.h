// The main window's default font. Its metrics, read when the window is created, give
// the line height that decides how many lines test 2 draws, so it is one face at one
// line height on every machine: DejaVu Sans (scripts/bootstrap installs it) at the
// pixel size whose line height, height plus external leading, is 16.
#pragma once

#include <QFont>

namespace kxscope {

inline constexpr int kWindowLineHeight = 16;

// DejaVu Sans (or, where it is missing, the sans serif face that stands in for it) at
// the largest pixel size whose line height is at most kWindowLineHeight: 14 pixels for
// DejaVu Sans. Made once, on the user-interface thread.
QFont WindowFont();

}  // namespace kxscope
