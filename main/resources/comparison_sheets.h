// The stored results of the reference machines shown by the comparison view: the seven
// lines of the "Other Results" list and the six 39-line result sheets.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace kx {

constexpr int kSheetRows = 39;
using ResultSheet = std::array<std::string, kSheetRows>;

// The "Other Results" list, in order.
const std::vector<std::string>& scores();
// specifics1 .. specifics6 (index 0 .. 5).
const ResultSheet& specifics(int n);
// The sheet painted for a list entry: entry 2 by the multi-thread setting, 3..6 their
// own sheet, nothing for 0, 1 or no selection (-1).
const ResultSheet* SheetForEntry(int entry, int yesno);

}  // namespace kx
