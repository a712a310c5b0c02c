// Whether a stream goes to a terminal, where the bytes written are also commands to it
// (an escape sequence retitles or clears it), so stored texts are shown escaped there.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// True when `stream` is open on a terminal.
bool IsTerminal(std::FILE* stream);

// Control bytes as \xNN: those below 0x20, DEL, and the C1 controls as UTF-8 writes them
// (C2 80 to C2 9F), which some terminals also obey. With `keep_line_ends`, a line feed and
// the carriage return before one stay as they are.
std::string EscapedControlBytes(const std::string& text, bool keep_line_ends);

}  // namespace platform
