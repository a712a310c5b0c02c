#include "main/settings/machine_description.h"

#include <mutex>

#include "main/settings/settings_fields.h"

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
};
struct NumberValue {
    int code;
    const char* name;
    std::int32_t MachineDescription::*field;
};

// The thirteen values in store order: texts and numbers interleave as codes 2..14.
const TextValue kTexts[] = {
    {2, "Manufacturer", &MachineDescription::manufacturer, 100},
    {3, "Make", &MachineDescription::make, 100},
    {4, "Video Adapter", &MachineDescription::videoadapter, 100},
    {5, "Processor Speed", &MachineDescription::speed, 50},
    {6, "Memory Size", &MachineDescription::memory, 50},
    {7, "Physical Disk1", &MachineDescription::harddisk1, 100},
    {8, "Physical Disk2", &MachineDescription::harddisk2, 100},
    {12, "Video Ram", &MachineDescription::videoram, 50},
    {13, "OS Info", &MachineDescription::os, 50},
    {14, "CPU Cache Size", &MachineDescription::cachesize, 50},
};
const NumberValue kNumbers[] = {
    {9, "Video Ram Type", &MachineDescription::ramvalue},
    {10, "Disk1 Type", &MachineDescription::disk1value},
    {11, "Disk2 Type", &MachineDescription::disk2value},
};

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
            auto number = platform::settings::ReadNumber(kGroup, v.name);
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
    MachineDescription description = CurrentMachineDescription();
    int result = 0;
    for (int code = 2; code <= 14; ++code) {
        if (!ReadCode(code, description)) {
            result = code;
            break;
        }
    }
    SetMachineDescription(description);
    return result;
}

}  // namespace kx
