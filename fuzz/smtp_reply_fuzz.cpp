// Fuzzes the reading of a server's replies: any bytes, split into lines a character at a
// time as the sender reads them, each line's code and continuation mark, and the reply
// as a box shows it; the server field and recipient list parsers, which take typed
// text; and the choice of the HELO name from a host name and a canonical name the
// system gives.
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
            for (const char shown : kx::ShownReply(line.text()))
                if (static_cast<unsigned char>(shown) < 0x20 || shown == 0x7F) __builtin_trap();
            line.Clear();
        }
    }
    (void)kx::ParseSmtpServer(bytes);
    const std::size_t half = bytes.size() / 2;
    const std::string helo = kx::HeloName(bytes.substr(0, half), bytes.substr(half), "[127.0.0.1]");
    if (helo != "[127.0.0.1]" && !kx::IsFullyQualifiedName(helo)) __builtin_trap();
    if (helo.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.[]") !=
        std::string::npos)
        __builtin_trap();
    for (const std::string& address : kx::RecipientAddresses(bytes))
        if (address.find_first_of(" ,\n\t\r") != std::string::npos) __builtin_trap();
    return 0;
}
