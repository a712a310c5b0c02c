// The runs of the single-thread video tests (2, 4 and 5): one run in a short test; in a
// long test three rounds, counted in rounds_run, each storing its start in round_us[r]
// and then its duration there (microseconds), of which the round selection picks the
// one reported.
#pragma once

#include "video/scope_state.h"

namespace kxscope {

// `run(r)` makes run r; `after(r)` follows its timing (an erase, a release). Returns the
// duration for the record, or -1 when `stopping()` became true (the program is ending).
template <typename Run, typename After, typename Stopping>
std::int64_t TimeTestRuns(Run&& run, After&& after, Stopping&& stopping) {
    const int rounds = received_command == 0 ? 1 : 3;
    for (int r = 0; r < rounds; ++r) {
        rounds_run = r;
        const std::int64_t start = NowUs();
        round_us[r] = start;
        run(r);
        round_us[r] = NowUs() - start;
        if (stopping()) return -1;
        after(r);
    }
    rounds_run = rounds;
    if (rounds == 1) return round_us[0];
    return round_us[ChooseRound(round_us[0], round_us[1], round_us[2])];
}

}  // namespace kxscope
