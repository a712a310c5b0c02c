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
        if (s.scores[Fid].size() > 1) s.scores[Fid].pop_front();
    }
    return 0;
}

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
    switch (fid) {
        case 0: kx::global_numsortstruct.sortspersec = value; break;
        case 1: kx::global_strsortstruct.sortspersec = value; break;
        case 2: kx::global_bitopstruct.bitopspersec = value; break;
        case 3: kx::global_flopstruct.flops = value; break;
        case 4: kx::global_fourierstruct.fflops = value; break;
        case 5: kx::global_fftstruct.fflops = value; break;
        case 6: kx::global_assignstruct.iterspersec = value; break;
        case 7: kx::global_sspstruct.iterspersec = value; break;
        case 8: kx::global_compstruct.iterspersec = value; break;
        case 9: kx::global_nnetstruct.iterspersec = value; break;
        case 10: kx::global_matrixopsstruct.iterspersec = value; break;
        default: break;
    }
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
