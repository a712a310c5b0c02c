// Fuzzes the reading of a server's replies: any bytes, split into lines a character at a
// time as the sender reads them, each line's code and continuation mark; and the
// server field and recipient list parsers, which take typed text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "main/mail/smtp_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    kx::ReplyLine line;
    for (char c : bytes) {
        if (line.Add(c)) {
            if (line.text().size() > kx::ReplyLine::kKept) __builtin_trap();
            (void)kx::IsContinuation(line.text());
            if (kx::ReplyCode(line.text()) < 0) __builtin_trap();
            line.Clear();
        }
    }
    (void)kx::ParseSmtpServer(bytes);
    for (const std::string& address : kx::RecipientAddresses(bytes))
        if (address.find_first_of(" ,\n\t\r") != std::string::npos) __builtin_trap();
    return 0;
}
