// Where the progress window's black fill ends for a fraction done.
#pragma once

namespace kx {

// x = max(left + 19, trunc(right * fraction) - 20).
int ProgressFillEnd(int left, int right, float fraction);

}  // namespace kx
