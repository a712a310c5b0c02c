// Sample runs for the results database's tests and its concurrent-writer program.
#pragma once

#include <cstdint>
#include <string>

#include "main/history/stored_run.h"

namespace kxtest {

// A run as a whole-suite run leaves it: eleven CPU tests, two drives, six video tests,
// a report of CR LF lines and a message. `scale` multiplies every rate and score.
history::StoredRun SampleRun(const std::string& host, std::int64_t utc_ms, double scale = 1.0);

}  // namespace kxtest
