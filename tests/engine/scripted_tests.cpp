/*
 * Stands in for the benchmark kernels: a table entry counts its run and writes the next queued
 * score into its test's record. ScriptedTable saves and empties the real table, Set fills single
 * slots, and the destructor puts the saved entries back.
 */
#include "scripted_tests.h"

namespace kxtest {
namespace {

template <int Fid>
unsigned ScriptedEntry() {
    ScriptedScores& s = Script();
    std::lock_guard lock(s.mutex);
    ++s.runs[Fid];
    if (!s.scores[Fid].empty()) {
        SetResult(Fid, s.scores[Fid].front());
        // The last score is kept and repeats, so {5, 7} gives 5, 7, 7. An empty queue leaves the
        // record's result untouched.
        if (s.scores[Fid].size() > 1) s.scores[Fid].pop_front();
    }
    return 0;
}

// An entry takes no arguments, so each test id needs its own instantiation.
template <int... Fids>
constexpr std::array<kx::TestEntry, kx::kNumTests> Entries(std::integer_sequence<int, Fids...>) {
    return {&ScriptedEntry<Fids>...};
}

const auto kEntries = Entries(std::make_integer_sequence<int, kx::kNumTests>{});

}  // namespace

ScriptedScores& Script() {
    static ScriptedScores script;
    return script;
}

void SetResult(int fid, double value) {
    if (fid >= 0 && fid < kx::kNumTests) *kx::kCpuTests[fid].result = value;
}

ScriptedTable::ScriptedTable() {
    std::lock_guard lock(Script().mutex);
    for (int k = 0; k < kx::kNumTests; ++k) {
        saved_[k] = kx::funcpointer[k];
        kx::funcpointer[k] = nullptr;
        Script().scores[static_cast<std::size_t>(k)].clear();
        Script().runs[static_cast<std::size_t>(k)] = 0;
    }
}

ScriptedTable::~ScriptedTable() {
    for (int k = 0; k < kx::kNumTests; ++k) kx::funcpointer[k] = saved_[k];
}

void ScriptedTable::Set(int fid, std::deque<double> scores) {
    std::lock_guard lock(Script().mutex);
    Script().scores[static_cast<std::size_t>(fid)] = std::move(scores);
    kx::funcpointer[fid] = kEntries[static_cast<std::size_t>(fid)];
}

}  // namespace kxtest
