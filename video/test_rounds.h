// The runs of the single-thread video tests (2, 4 and 5): one run in a short test; in a
// long test three rounds, counted in scope_state.rounds.completed, each storing its
// start in scope_state.rounds.us[r] and then its duration there (microseconds), of
// which the round selection picks the one reported.
#pragma once

#include "video/scope_state.h"

namespace kxscope {

// `run(r)` makes run r; `after(r)` follows its timing (an erase, a release). Returns the
// duration for the record, or -1 when `stopping()` became true (the program is ending).
template <typename Run, typename After, typename Stopping>
std::int64_t TimeTestRuns(Run&& run, After&& after, Stopping&& stopping) {
    const int rounds = scope_state.pipe.received_command == 0 ? 1 : 3;
    for (int r = 0; r < rounds; ++r) {
        scope_state.rounds.completed = r;
        const std::int64_t start = NowUs();
        scope_state.rounds.us[r] = start;
        run(r);
        scope_state.rounds.us[r] = NowUs() - start;
        if (stopping()) return -1;
        after(r);
    }
    scope_state.rounds.completed = rounds;
    if (rounds == 1) return scope_state.rounds.us[0];
    return scope_state.rounds.us[ChooseRound(scope_state.rounds.us[0], scope_state.rounds.us[1],
                                             scope_state.rounds.us[2])];
}

}  // namespace kxscope
