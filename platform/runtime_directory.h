// The directory of this user's sockets and lock files (the video pipe, the single-instance
// lock and channel). Only the user may enter it, and it is never a fixed name in a
// directory others can write to, where another user could take the name first.
#pragma once

#include <string>

namespace platform {

// The variable through which a program gives the directory to the programs it starts, so
// that both ends of the pipe agree on it.
inline constexpr const char* kRuntimeDirectoryVariable = "KESTRIX_RUNTIME_DIR";

// In order: the directory the starting program gave (kRuntimeDirectoryVariable); the
// user's runtime directory (XDG_RUNTIME_DIR); else "kestrix" in the user's cache directory
// ($XDG_CACHE_HOME, or ~/.cache), created with mode 0700, so a second copy finds the same
// one. Each is taken only when it is a directory, not a symbolic link, owned by this user;
// a mode open to others is closed to 0700. "" when none qualifies.
std::string UserRuntimeDirectory();

// Qt keeps its runtime files in XDG_RUNTIME_DIR and warns on the terminal when it is not
// set (as under su, a bare X session or CI): where it is unset or empty, it becomes
// UserRuntimeDirectory(), the directory the pipe is in. Called before a Qt application
// starts, while the program has one thread.
void GiveRuntimeDirectoryToQt();

}  // namespace platform
