// The top of every thread the programs start: an exception that escapes a thread's body
// would end the program through std::terminate. Caught here, it becomes the program's own
// error box, and the thread's owner learns that the body did not finish.
#pragma once

#include <functional>

namespace platform {

// Runs `body`. An escaped exception is shown through ShowMessage ("Thread Exception",
// error icon, its own text as the detail) and gives false; true when the body returned.
bool RunGuarded(const std::function<void()>& body) noexcept;

}  // namespace platform
