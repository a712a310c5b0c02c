// The drawing of test 2, font scrolling, free of windows and threads: the banner text,
// the lines of it the client area shows, the character cell that grows from pass to
// pass, and one pass of four sweeps over the lines, each line in a font made for it.
// The test thread calls these on the main window's surface; the overhead bench calls
// them on a surface of its own.
#pragma once

#include <QPainter>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

#include "video/scope_state.h"
#include "video/surface.h"

namespace kxscope {

inline constexpr int kBannerLines = 79;
inline constexpr int kFontPasses = 50;
inline constexpr int kSweeps = 4;

// Each of the 79 lines of textbuf (125 characters).
const QString& BannerLine();

// The faces of the four sweeps, in order.
inline constexpr const char* kSweepFaces[kSweeps] = {"Helv", "Tms Rmn", "Cour", "Arial"};

// The character cell the test draws with.
using FontCell = CharacterCell;
// The cell a run starts from: 9 x 18, capitals 13, text width 594.
FontCell StartCell();
// The cell of the next pass: one pixel wider and higher.
FontCell GrowCell(const FontCell& cell);

// The lines n = nBegin .. nEnd - 1 a client area shows, from the line height the window
// was created with and the scroll position.
struct LineRange {
    int nBegin, nEnd;
};
LineRange FontLineRange(const QRect& client, int line_height, int scroll_line);

// What a pass did: fonts made (and deleted) and text lines drawn.
struct FontCounts {
    int fonts_made = 0;
    int lines_drawn = 0;
};

// The font of a sweep's line: height and width of the cell, weight i, the sweep's face
// and style.
QFont SweepFont(int sweep, int i, const FontCell& cell);

// Pass i: the text colour from three 31-bit draws, then the four sweeps over the lines
// of `range`. The painter is a fresh drawing context (white opaque background).
void DrawFontPass(QPainter& painter, int i, const FontCell& cell, LineRange range,
                  int scroll_column, int scroll_line, RandomSources& random, FontCounts& counts);

// Makes the window's shared cell (scope_state.text) this one.
void SetCell(const FontCell& cell);

// One run of the test on a surface: 50 passes from the start cell, each under a drawing
// context of its own, growing the shared cell after each. Ends early when `stopping`.
FontCounts FontScrollRun(const std::shared_ptr<Surface>& surface, LineRange range, int hpos,
                         int vpos, const std::function<bool()>& stopping);

}  // namespace kxscope
