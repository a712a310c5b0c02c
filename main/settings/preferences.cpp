#include "main/settings/preferences.h"

#include <mutex>

#include "main/engine/run_mode.h"
#include "main/settings/settings_fields.h"

namespace kx {
namespace {

const std::string kGroup;  // the preferences sit at the top of the store

std::mutex g_mutex;
Preferences g_preferences;

}  // namespace

Preferences CurrentPreferences() {
    std::lock_guard lock(g_mutex);
    return g_preferences;
}

void SetPreferences(const Preferences& preferences) {
    std::lock_guard lock(g_mutex);
    g_preferences = preferences;
}

int GetRegEntry() {
    if (!platform::settings::GroupExists(kGroup)) return 1;
    Preferences preferences = CurrentPreferences();
    auto commit = [&] { SetPreferences(preferences); };

    auto host = ReadField(kGroup, "SMTP server", 256);
    if (!host) return 2;
    preferences.SMTPHost = *host;
    auto sender = ReadField(kGroup, "Sender", 256);
    if (!sender) {
        commit();
        return 3;
    }
    preferences.Sender = *sender;

    int noted = 0;
    if (auto yesno = platform::settings::ReadNumber(kGroup, "YesNoValue"))
        valueyesno = *yesno;
    else
        noted = 4;
    if (auto longtest = platform::settings::ReadNumber(kGroup, "LongTestValue"))
        valuelongtest = *longtest;
    else
        noted = 5;
    if (auto signature = ReadField(kGroup, "Signiature File", 256))
        preferences.endmailfile = *signature;
    else
        noted = 6;
    commit();
    return noted;
}

}  // namespace kx
