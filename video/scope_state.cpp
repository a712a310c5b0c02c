/*
 * Holds the one process-wide scope_state and puts it back to its start values member by member,
 * since structs of atomics cannot be assigned whole. ThreadRandom gives each thread its own
 * sources, so seeding in one thread leaves the others' sequences untouched.
 */
#include "video/scope_state.h"

namespace kxscope {

ScopeState scope_state;

void ResetScopeState() {
    ScopeState& s = scope_state;
    s.size_step = 0;
    DrawingThreads& threads = s.threads;
    for (int i = 0; i < 4; ++i) {
        threads.state[i] = 200;
        threads.goal_reached[i] = 0;
        threads.round[i] = 0;
        threads.rects_drawn[i] = 0;
        threads.curves_drawn[i] = 0;
        for (auto& v : threads.round_us[i]) v = 0;
    }
    for (auto& v : threads.round_items) v = 0;
    threads.next_random_seed = 0;
    s.rounds.completed = 0;
    for (auto& v : s.rounds.us) v = 0;
    s.pipe.received_command = 0;
    s.pipe.stop_reading = 0;
    s.text = {};
    s.scroll = {};
    s.times = {};
    s.closing = false;
}

RandomSources& ThreadRandom() {
    thread_local RandomSources sources;
    return sources;
}

}  // namespace kxscope
