// Whether a stream goes to a terminal, where the bytes written are also commands to it
// (an escape sequence retitles or clears it), so stored texts are shown escaped there.
#pragma once

#include <cstdio>

namespace platform {

// True when `stream` is open on a terminal.
bool IsTerminal(std::FILE* stream);

}  // namespace platform
