// Scripted test entries: each run leaves the next score of a list in its test's record,
// so the harness and the runner can be driven without a real kernel.
#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <mutex>

#include "main/engine/test_records.h"
#include "main/engine/test_table.h"

namespace kxtest {

struct ScriptedScores {
    std::mutex mutex;
    std::array<std::deque<double>, kx::kNumTests> scores;
    std::array<int, kx::kNumTests> runs{};
};

ScriptedScores& Script();

// Sets the result field of test fid's record.
void SetResult(int fid, double value);

// Puts scripted entries in place of the test table for the test's lifetime.
class ScriptedTable {
  public:
    ScriptedTable();
    ~ScriptedTable();
    void Set(int fid, std::deque<double> scores);

  private:
    kx::TestEntry saved_[kx::kNumTests];
};

}  // namespace kxtest
