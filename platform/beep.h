// The warning sound that goes with some message boxes. The GUI installs the system's
// beep; without one installed nothing sounds. Tests install a counter.
#pragma once

#include <functional>

namespace platform {

using Beeper = std::function<void()>;

// Installs the beeper; returns the previous one.
Beeper InstallBeeper(Beeper beeper);
void Beep();

}  // namespace platform
