// Writing a file so that a failure never leaves a half-written file in place of a good
// one: the contents go to a fresh file in the same folder, which then replaces the target.
// The user's file stays theirs: a symbolic link is written through (the file it leads to
// gets the contents, the link stays a link) and a file that is there keeps its mode.
#pragma once

#include <string>

namespace platform {

// True when `path` now holds `contents`; otherwise `error` says why and the old file, if
// any, is untouched. A new file gets the user's usual mode (0666 less the umask).
bool ReplaceFileContents(const std::string& path, const std::string& contents, std::string* error);

// True when ReplaceFileContents could put a file at `path` now (what is there, through
// symbolic links, is no folder, and its folder takes a new file); otherwise `error` says
// why in the words ReplaceFileContents would use. Nothing is created or left: the folder
// is tried with a file that never has a name.
bool CanReplaceFile(const std::string& path, std::string* error);

}  // namespace platform
