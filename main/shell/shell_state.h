// Shell state shared by the windows of the main program.
#pragma once

namespace kx {

// The main window's client width and height in pixels, updated on every resize; the
// progress window is placed from them.
extern int nXClnt;
extern int nYClnt;

}  // namespace kx
