#include "main/engine/test_records.h"

#include "main/engine/test_table.h"

namespace kx {

std::uint32_t global_min_ticks = 60;
std::uint32_t global_min_seconds = 5;

void set_request_secs() {
    for (const CpuTest& test : kCpuTests) *test.request_secs = global_min_seconds;
}

double getscore(int fid) {
    if (fid < 0 || fid >= kNumTests) return 0.0;
    return *kCpuTests[fid].result;
}

}  // namespace kx
