/*
 * Keeps one set of preferences in memory behind a mutex and loads and saves it as named values of
 * the settings store. A new run first reloads the store and then takes its switches from memory,
 * so a stored multi-thread switch wins over the one that processor detection put there. The
 * results database address and the switch for storing completed runs bypass the copy in memory and
 * go to the store on each call.
 */
#include "main/settings/preferences.h"

#include <mutex>

#include "main/engine/processor_detection.h"
#include "main/settings/settings_fields.h"
#include "platform/message_sink.h"

namespace kx {
namespace {

const std::string kGroup;  // the preferences sit at the top of the store
// Both switches are off (0) or on (1).
constexpr NumberField kYesNoValue{"YesNoValue", 0, 1};
constexpr NumberField kLongTestValue{"LongTestValue", 0, 1};
constexpr const char* kResultsDatabase = "Results Database";
constexpr NumberField kStoreCompletedRuns{"Store Completed Runs", 0, 1};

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
    // Publishes the copy. The return for a missing server comes before anything has changed and
    // does without it; the later returns need it, or the values read so far would be lost.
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

    // A missing value among the next three does not end the read: with YesNoValue and
    // LongTestValue both missing, 4 is overwritten and the result is 5.
    int noted = 0;
    if (auto yesno = ReadNumberField(kGroup, kYesNoValue))
        preferences.multi_thread_switch = *yesno;
    else
        noted = 4;
    if (auto longtest = ReadNumberField(kGroup, kLongTestValue))
        preferences.long_test_switch = *longtest;
    else
        noted = 5;
    if (auto signature = ReadField(kGroup, "Signiature File", 256))
        preferences.endmailfile = *signature;
    else
        noted = 6;
    commit();
    return noted;
}

namespace {

void RegistryWarning(const char* text) {
    platform::ShowMessage(text, "Registry Exception", platform::MessageIcon::Warning);
}

}  // namespace

int CreateRegEntry() {
    namespace store = platform::settings;
    if (!store::CanWrite()) {
        RegistryWarning("Error in creating Kestrix key in the registry");
        return 10;
    }
    const Preferences p = CurrentPreferences();
    if (!store::WriteString(kGroup, "SMTP server", p.SMTPHost.substr(0, 255))) {
        RegistryWarning("Error in creating SMTP server value in the registry");
        return 11;
    }
    if (!store::WriteString(kGroup, "Sender", p.Sender.substr(0, 255))) {
        RegistryWarning("Error in setting sender address value in the registry");
        return 11;
    }
    // The one write here whose failure does not return, so the switches below are still saved and
    // the result can be 0.
    if (!store::WriteString(kGroup, "Signiature File", p.endmailfile.substr(0, 511)))
        RegistryWarning("Error in setting the signiature file value in the registry");
    if (!store::WriteNumber(kGroup, kYesNoValue.name, p.multi_thread_switch)) {
        RegistryWarning("Error in setting thread test value in the registry");
        return 11;
    }
    if (!store::WriteNumber(kGroup, kLongTestValue.name, p.long_test_switch)) {
        RegistryWarning("Error in setting test length value in the registry");
        return 11;
    }
    return 0;
}

void DetectProcessorsForPreferences() {
    const ProcessorDetection detection = DetectProcessors();
    Preferences preferences = CurrentPreferences();
    // Changes memory only; the next GetRegEntry that finds YesNoValue in the store replaces it.
    preferences.multi_thread_switch = detection.multi_thread_default;
    SetPreferences(preferences);
}

RunMode RunModeForNewTest() {
    const int code = GetRegEntry();
    Preferences preferences = CurrentPreferences();
    // Both codes say that no test length was read, so a long test switched on earlier in memory
    // does not carry over.
    if (code == 5 || code == 1) {
        preferences.long_test_switch = 0;
        SetPreferences(preferences);
    }
    RunMode mode;
    mode.multi_thread_switch = preferences.multi_thread_switch;
    mode.long_test_switch = preferences.long_test_switch;
    mode.processors = DetectedProcessorCount();
    return mode;
}

std::string ResultsDatabaseAddress() {
    return ReadField(kGroup, kResultsDatabase, kResultsDatabaseWidth).value_or("");
}

bool SetResultsDatabaseAddress(const std::string& address) {
    // The size is in bytes, with one added for the terminating zero: 1023 bytes pass and 1024 are
    // refused before the write, since ReadField would treat the longer text as missing.
    if (address.size() + 1 > kResultsDatabaseWidth ||
        !platform::settings::WriteString(kGroup, kResultsDatabase, address)) {
        RegistryWarning("Error in setting the results database value in the registry");
        return false;
    }
    return true;
}

bool StoreCompletedRuns() {
    // A missing value, or one outside 0 to 1, becomes 1 and so counts as on; only a stored 0 gives
    // false.
    return ReadNumberField(kGroup, kStoreCompletedRuns).value_or(1) == 1;
}

bool SetStoreCompletedRuns(bool on) {
    if (!platform::settings::WriteNumber(kGroup, kStoreCompletedRuns.name, on ? 1 : 0)) {
        RegistryWarning("Error in setting the store completed runs value in the registry");
        return false;
    }
    return true;
}

}  // namespace kx
