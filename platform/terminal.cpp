/*
 * Tells whether output reaches a terminal, and rewrites text byte by byte so that control bytes
 * appear as visible codes and other bytes pass unchanged.
 */
#include "platform/terminal.h"

#include <unistd.h>

#include <cstdio>

namespace platform {

bool IsTerminal(std::FILE* stream) {
    const int fd = ::fileno(stream);
    return fd >= 0 && ::isatty(fd) == 1;
}

std::string EscapedControlBytes(const std::string& text, bool keep_line_ends) {
    std::string shown;
    shown.reserve(text.size());
    auto escape = [&shown](unsigned char byte) {
        // Room for four characters and the closing NUL: 0x1B gives \x1B.
        char code[5];
        std::snprintf(code, sizeof code, "\\x%02X", byte);
        shown += code;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool line_end =
            byte == '\n' || (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
        if (keep_line_ends && line_end) {
            shown += text[i];
        } else if (byte < 0x20 || byte == 0x7F) {
            escape(byte);
        } else if (byte == 0xC2 && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
            escape(byte);
            // The increment consumes the pair's second byte: C2 9B gives \xC2\x9B, while C2 A9
            // fails the mask and stays.
            escape(static_cast<unsigned char>(text[++i]));
        } else {
            shown += text[i];
        }
    }
    return shown;
}

}  // namespace platform
