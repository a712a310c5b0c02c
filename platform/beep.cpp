/*
 * Holds one process-wide sound callback behind a mutex; installing swaps it and sounding runs a
 * copy.
 */
#include "platform/beep.h"

#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
Beeper g_beeper;

}  // namespace

Beeper InstallBeeper(Beeper beeper) {
    std::lock_guard lock(g_mutex);
    std::swap(g_beeper, beeper);
    return beeper;
}

void Beep() {
    Beeper beeper;
    {
        std::lock_guard lock(g_mutex);
        beeper = g_beeper;
    }
    // Runs unlocked, so a beeper may itself call InstallBeeper without deadlock.
    if (beeper) beeper();
}

}  // namespace platform
