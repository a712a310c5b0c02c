// Fuzzes the neural net's pattern table reader with any bytes, one line per '\n' (a
// line ends at its first NUL, as a C string does): no pixel lands outside a pattern's
// inputs, and every pattern read holds only squashed inputs and whole-number targets.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "main/kernels/pattern_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<const char*> views;
    for (const std::string& line : lines) views.push_back(line.c_str());

    const auto table = kx::ReadPatternTable(views);
    if (!table) return 0;
    if (table->count < 0 || table->count > kx::kMostPatterns) __builtin_trap();
    // A table of n patterns has its header, its count and at least a target line each.
    if (views.size() < 2 + static_cast<std::size_t>(table->count)) __builtin_trap();
    for (int p = 0; p < table->count; ++p) {
        for (double input : table->inputs[p])
            if (input != 0.1 && input != 0.9) __builtin_trap();
        for (double target : table->targets[p])
            if (target != std::trunc(target)) __builtin_trap();
    }
    return 0;
}
