// How the video program tells which of its six tests it is in, without a message on
// the pipe (whose two messages are fixed): it takes the name "kxscope test N" as the
// system's name of its process, which the main program reads while it waits for the
// record, so a program that ends during a test can be told by the test's number.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kx {

// The process name for test n (1..6); at most 15 characters, the system's limit.
inline std::string VideoTestProgramName(int n) {
    return "kxscope test " + std::to_string(n);
}

// The test a process name announces, or nothing for any other name.
inline std::optional<int> VideoTestOfProgramName(std::string_view name) {
    constexpr std::string_view prefix = "kxscope test ";
    if (name.size() != prefix.size() + 1 || name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const char digit = name.back();
    if (digit < '1' || digit > '6') return std::nullopt;
    return digit - '0';
}

}  // namespace kx
