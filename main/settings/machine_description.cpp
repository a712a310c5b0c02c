/*
 * Holds one machine description in memory behind a mutex and moves it to and from the settings
 * store. Two tables tie a numeric code to each stored value, and loading and saving both walk the
 * codes 2 to 14, so a failure is reported as the code where it happened. Both work on a copy, so
 * the lock is not held while the store is read or written or a message is shown.
 */
#include "main/settings/machine_description.h"

#include <mutex>

#include "main/settings/settings_fields.h"
#include "platform/message_sink.h"

namespace kx {
namespace {

const std::string kGroup = "Configuration";

std::mutex g_mutex;
MachineDescription g_description;

struct TextValue {
    int code;
    const char* name;
    std::string MachineDescription::*field;
    std::size_t width;
    const char* failure;
};
// `stored` carries the range allowed on reading: a disk type of 7 in the store is outside 0 to 6
// and counts as missing.
struct NumberValue {
    int code;
    NumberField stored;
    std::int32_t MachineDescription::*field;
    const char* failure;
};

// The thirteen values in store order: texts and numbers interleave as codes 2..14.
const TextValue kTexts[] = {
    {2, "Manufacturer", &MachineDescription::manufacturer, 100,
     "Error in creating Manufacturer value in the registry"},
    {3, "Make", &MachineDescription::make, 100, "Error in setting Make value in the registry"},
    {4, "Video Adapter", &MachineDescription::videoadapter, 100,
     "Error in setting Video Adapter value in the registry"},
    {5, "Processor Speed", &MachineDescription::speed, 50,
     "Error in setting the Processor Speed value in the registry"},
    {6, "Memory Size", &MachineDescription::memory, 50,
     "Error in setting the Memory Size value in the registry"},
    {7, "Physical Disk1", &MachineDescription::harddisk1, 100,
     "Error in setting the Physical Disk value in the registry"},
    {8, "Physical Disk2", &MachineDescription::harddisk2, 100,
     "Error in setting the Physical Disk value in the registry"},
    {12, "Video Ram", &MachineDescription::videoram, 50,
     "Error in setting Video Ram value in the registry"},
    {13, "OS Info", &MachineDescription::os, 50, "Error in setting OS value in the registry"},
    {14, "CPU Cache Size", &MachineDescription::cachesize, 50,
     "Error in setting Cache Size value in the registry"},
};
// Codes 9 to 11 fall between the texts' 8 and 12, so the store order comes from the callers' loop
// over the codes and not from the order of the tables.
const NumberValue kNumbers[] = {
    {9,
     {"Video Ram Type", 0, 3},
     &MachineDescription::ramvalue,
     "Error in setting the Video Ram type value in the registry"},
    {10,
     {"Disk1 Type", 0, 6},
     &MachineDescription::disk1value,
     "Error in setting the Disk1 type value in the registry"},
    {11,
     {"Disk2 Type", 0, 6},
     &MachineDescription::disk2value,
     "Error in setting the Disk2 type value in the registry"},
};

void RegistryWarning(const char* text) {
    platform::ShowMessage(text, "Registry Exception", platform::MessageIcon::Warning);
}

// Writes the value of one code from `from`; false (after its message) when refused.
bool WriteCode(int code, const MachineDescription& from) {
    for (const TextValue& v : kTexts)
        if (v.code == code) {
            // Cut to one less than the width because ReadField refuses a text whose size plus one
            // exceeds it: a width of 50 lets 49 bytes through.
            if (platform::settings::WriteString(kGroup, v.name,
                                                (from.*v.field).substr(0, v.width - 1)))
                return true;
            RegistryWarning(v.failure);
            return false;
        }
    for (const NumberValue& v : kNumbers)
        if (v.code == code) {
            if (platform::settings::WriteNumber(kGroup, v.stored.name, from.*v.field)) return true;
            RegistryWarning(v.failure);
            return false;
        }
    // Reached only with a code that neither table has; the loops over 2 to 14 do not get here, as
    // each of those codes has one entry.
    return false;
}

// Reads the value of one code into `into`; false when it is missing.
bool ReadCode(int code, MachineDescription& into) {
    for (const TextValue& v : kTexts)
        if (v.code == code) {
            auto text = ReadField(kGroup, v.name, v.width);
            if (!text) return false;
            into.*v.field = *text;
            return true;
        }
    for (const NumberValue& v : kNumbers)
        if (v.code == code) {
            auto number = ReadNumberField(kGroup, v.stored);
            if (!number) return false;
            into.*v.field = *number;
            return true;
        }
    return false;
}

}  // namespace

MachineDescription CurrentMachineDescription() {
    std::lock_guard lock(g_mutex);
    return g_description;
}

void SetMachineDescription(const MachineDescription& description) {
    std::lock_guard lock(g_mutex);
    g_description = description;
}

int GetRegEntry2() {
    if (!platform::settings::GroupExists(kGroup)) return 1;
    // Starts from the description in memory, so that values which are not read keep their contents
    // when the copy is put back.
    MachineDescription description = CurrentMachineDescription();
    int result = 0;
    for (int code = 2; code <= 14; ++code) {
        // With code 5 missing, codes 2 to 4 are loaded, 5 to 14 keep what they had, and the result
        // is 5.
        if (!ReadCode(code, description)) {
            result = code;
            break;
        }
    }
    SetMachineDescription(description);
    return result;
}

MachineDescription DescriptionForRun() {
    (void)GetRegEntry2();
    return CurrentMachineDescription();
}

int CreateRegEntry2() {
    if (!platform::settings::CanWrite()) {
        RegistryWarning("Error in creating Kestrix key in the registry");
        return 1;
    }
    const MachineDescription description = CurrentMachineDescription();
    // Stops at the first refused value; those with lower codes have already been written and are
    // not undone.
    for (int code = 2; code <= 14; ++code)
        if (!WriteCode(code, description)) return code;
    return 0;
}

}  // namespace kx
