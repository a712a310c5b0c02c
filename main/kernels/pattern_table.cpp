#include "main/kernels/pattern_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace kx {
namespace {

constexpr int kPixelsPerRow = 5;

// Reads up to `wanted` whole numbers from `text` the way "%d  %d ..." scans them and
// returns how many it read; a number outside the int range ends the scan.
int ReadNumbers(const char* text, int wanted, int* values) {
    int read = 0;
    const char* at = text;
    while (read < wanted) {
        char* end = nullptr;
        errno = 0;
        long value = std::strtol(at, &end, 10);
        if (end == at || errno == ERANGE || value < std::numeric_limits<int>::min() ||
            value > std::numeric_limits<int>::max())
            break;
        values[read++] = static_cast<int>(value);
        at = end;
    }
    return read;
}

// The table's pattern geometry must keep every pixel inside the 35 inputs.
bool GeometryFits(int xinsize, int yinsize) {
    if (xinsize < 0 || yinsize < 0) return false;
    if (yinsize == 0) return true;
    return static_cast<long long>(yinsize - 1) * xinsize + (kPixelsPerRow - 1) < kNetInputs;
}

}  // namespace

std::optional<PatternTable> ReadPatternTable(std::span<const char* const> lines) {
    std::size_t next_line = 0;
    auto read_line = [&](int wanted, int* values) {
        if (next_line >= lines.size()) return false;  // the table ended early
        const char* text = lines[next_line++];
        return text != nullptr && ReadNumbers(text, wanted, values) == wanted;
    };

    int header[3];
    if (!read_line(3, header) || !GeometryFits(header[0], header[1])) return std::nullopt;
    const int xinsize = header[0];
    const int yinsize = header[1];  // header[2], the outputs per pattern, is not used

    int count = 0;
    if (!read_line(1, &count)) return std::nullopt;
    PatternTable table;
    table.count = std::clamp(count, 0, kMostPatterns);

    for (int p = 0; p < table.count; ++p) {
        double* inputs = table.inputs[p];
        for (int r = 0; r < yinsize; ++r) {
            int pixels[kPixelsPerRow];
            if (!read_line(kPixelsPerRow, pixels)) return std::nullopt;
            for (int c = 0; c < kPixelsPerRow; ++c) inputs[r * xinsize + c] = pixels[c];
        }
        for (int i = 0; i < kNetInputs; ++i) {
            if (inputs[i] >= 0.9) inputs[i] = 0.9;
            if (inputs[i] <= 0.1) inputs[i] = 0.1;
        }
        int targets[kNetOutputs];
        if (!read_line(kNetOutputs, targets)) return std::nullopt;
        std::copy(targets, targets + kNetOutputs, table.targets[p]);
    }
    return table;
}

}  // namespace kx
