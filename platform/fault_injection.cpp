/*
 * Keeps, for each fault point, how many calls still pass and how many then fail, under one mutex
 * that lets tests arm faults while other threads ask.
 */
#include "platform/fault_injection.h"

#ifdef KESTRIX_FAULT_INJECTION
#include <array>
#include <mutex>

namespace platform::fault {
namespace {

struct Plan {
    int skip = 0;
    int count = 0;
};
std::mutex g_mutex;
std::array<Plan, static_cast<int>(Point::kCount)> g_plans;

}  // namespace

void Arm(Point point, int skip, int count) {
    std::lock_guard lock(g_mutex);
    g_plans[static_cast<int>(point)] = Plan{skip, count};
}

void DisarmAll() {
    std::lock_guard lock(g_mutex);
    g_plans.fill(Plan{});
}

bool ShouldFail(Point point) {
    std::lock_guard lock(g_mutex);
    Plan& plan = g_plans[static_cast<int>(point)];
    if (plan.count <= 0) return false;
    // Arm(point, 2, 1) answers false, false, true, then false.
    if (plan.skip > 0) {
        --plan.skip;
        return false;
    }
    --plan.count;
    return true;
}

}  // namespace platform::fault
#endif
