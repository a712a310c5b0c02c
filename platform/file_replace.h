// Writing a file so that a failure never leaves a half-written file in place of a good
// one: the contents go to a fresh file in the same folder, which then replaces the target.
#pragma once

#include <string>

namespace platform {

// True when `path` now holds `contents`; otherwise `error` says why and the old file, if
// any, is untouched.
bool ReplaceFileContents(const std::string& path, const std::string& contents, std::string* error);

}  // namespace platform
