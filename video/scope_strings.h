// The video program's string table.
#pragma once

namespace kxscope {

inline constexpr const char* szAppName = "kxscope";                // 100, class and menu name
inline constexpr const char* szTitle = "Lumaxis";                  // 200, first title
inline constexpr const char* szVideoTitle = "kestrixvt";           // 300, loaded, not used
inline constexpr const char* szPipeName = "\\\\.\\pipe\\kxmpipe";  // 400, the pipe

// The titles of the test sequence, in order.
inline constexpr const char* kFigureTitle = "KESTRIX Figure Drawing Test";
inline constexpr const char* kFontTitle = "KESTRIX Font Scrolling Test";
inline constexpr const char* kLineArcTitle = "KESTRIX Line/Arc Drawing Test";
inline constexpr const char* kBmpTitle = "KESTRIX BMP drawing Test";
inline constexpr const char* kWindowTitle = "KESTRIX Window Invocation Test";
inline constexpr const char* k3DTitle = "KESTRIX 3-D Render Test";

}  // namespace kxscope
