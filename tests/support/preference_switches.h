// The preferences' two run-mode switches, set and read as a test needs them.
#pragma once

#include "main/settings/preferences.h"

namespace kxtest {

inline void SetSwitches(int multi_thread, int long_test) {
    kx::Preferences preferences = kx::CurrentPreferences();
    preferences.multi_thread_switch = multi_thread;
    preferences.long_test_switch = long_test;
    kx::SetPreferences(preferences);
}

inline int MultiThreadSwitch() {
    return kx::CurrentPreferences().multi_thread_switch;
}

inline int LongTestSwitch() {
    return kx::CurrentPreferences().long_test_switch;
}

}  // namespace kxtest
