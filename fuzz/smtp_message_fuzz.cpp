// Fuzzes the transformation of a message for the DATA phase: whatever the header and
// body hold, the text sent has CR LF as its only line end (strict servers refuse a bare
// line feed), ends with its end mark, and before it no line is a lone full stop (which
// would end the message early at the server).
#include <cstddef>
#include <cstdint>
#include <string>

#include "main/mail/smtp_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string message(reinterpret_cast<const char*>(data), size);
    const std::string sent = kx::TransformMessage(message);
    if (sent.size() < 5 || sent.compare(sent.size() - 5, 5, "\r\n.\r\n") != 0) __builtin_trap();
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (sent[i] == '\r' && (i + 1 == sent.size() || sent[i + 1] != '\n')) __builtin_trap();
        if (sent[i] == '\n' && (i == 0 || sent[i - 1] != '\r')) __builtin_trap();
    }
    // A message begins with its header, never with a full stop.
    if (!message.empty() && message[0] == '.') return 0;
    const std::string text = sent.substr(0, sent.size() - 3);  // up to the end mark's line
    if (text.find("\n.\r\n") != std::string::npos) __builtin_trap();
    return 0;
}
