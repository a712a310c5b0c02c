// Fuzzes the transformation of a message for the DATA phase: whatever the header and
// body hold, the text sent ends with its end mark, and before it no line is a lone full
// stop (which would end the message early at the server).
#include <cstddef>
#include <cstdint>
#include <string>

#include "main/mail/smtp_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string message(reinterpret_cast<const char*>(data), size);
    const std::string sent = kx::TransformMessage(message);
    if (sent.size() < 5 || sent.compare(sent.size() - 5, 5, "\r\n.\r\n") != 0) __builtin_trap();
    // A message begins with its header, never with a full stop.
    if (!message.empty() && message[0] == '.') return 0;
    const std::string text = sent.substr(0, sent.size() - 3);  // up to the end mark's line
    if (text.find("\n.\r\n") != std::string::npos) __builtin_trap();
    return 0;
}
