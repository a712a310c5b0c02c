// A stored test's rate as the run's report printed it, for the listings and the window's
// sheet of a stored run.
#pragma once

#include <optional>
#include <string>

#include "main/history/stored_run.h"

namespace kx {

// CPU and video rates truncated, or with the decimals of their report line; a drive's
// total throughput to three significant digits. Missing where the rate is not finite or
// its whole part is too large for a whole number (what a shared database may hold).
std::optional<std::string> StoredRateText(const history::StoredTest& test);

}  // namespace kx
