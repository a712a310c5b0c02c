// The reader of the neural net test's pattern table: text lines read like a file, one
// string per line. The header gives the columns per pixel row, the rows per pattern and
// the outputs per pattern; the next line the pattern count; then per pattern its pixel
// rows, top to bottom, and its target line.
#pragma once

#include <optional>
#include <span>

#include "main/kernels/neural_net.h"

namespace kx {

// The patterns of a table as the network takes them.
struct PatternTable {
    int count = 0;  // patterns read: the table's count, kept within 0..kMostPatterns
    // Pixel c of row r at input r * columns + c, squashed into 0.1..0.9; inputs no row
    // reaches are 0.1.
    double inputs[kMostPatterns][kNetInputs] = {};
    double targets[kMostPatterns][kNetOutputs] = {};  // as written
};

// The patterns of the table, or nothing when a line it reads does not yield the count
// of numbers it must (3, 1, 5 or 8), the table ends early, or the header's geometry
// would put a pixel outside the inputs. Lines after the last pattern read are not looked at.
std::optional<PatternTable> ReadPatternTable(std::span<const char* const> lines);

}  // namespace kx
