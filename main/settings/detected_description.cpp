/*
 * Turns what the platform layer reports about the computer into a MachineDescription, and fills
 * the gaps of one description from another. Both jobs walk the same table of text fields, so a
 * text field left out of the table is neither cut to its width nor offered.
 */
#include "main/settings/detected_description.h"

namespace kx {
namespace {

// The text fields with their widths (as the store and the dialog have them).
struct TextField {
    std::string MachineDescription::*field;
    std::size_t width;
};
const TextField kTextFields[] = {
    {&MachineDescription::manufacturer, 100},
    {&MachineDescription::make, 100},
    {&MachineDescription::videoadapter, 100},
    {&MachineDescription::speed, 50},
    {&MachineDescription::memory, 50},
    {&MachineDescription::harddisk1, 100},
    {&MachineDescription::harddisk2, 100},
    {&MachineDescription::videoram, 50},
    {&MachineDescription::os, 50},
    {&MachineDescription::cachesize, 50},
};

}  // namespace

MachineDescription MachineDescriptionOf(const platform::SystemDescription& system) {
    MachineDescription m;
    m.manufacturer = system.manufacturer;
    m.make = system.make;
    m.videoadapter = system.video_adapter;
    m.videoram = system.video_ram_mb;
    m.speed = system.speed_mhz;
    m.memory = system.memory_mb;
    m.cachesize = system.cache_kb;
    m.os = system.os;
    // Only the first two disks have a field; with fewer disks the text that is left over stays
    // empty.
    if (system.disk_models.size() > 0) m.harddisk1 = system.disk_models[0];
    if (system.disk_models.size() > 1) m.harddisk2 = system.disk_models[1];
    // A width counts the terminating zero, so a field of width 100 holds at most 99 bytes: a text
    // of 120 is cut to 99 and one of 99 stays whole.
    for (const TextField& f : kTextFields)
        if ((m.*f.field).size() > f.width - 1) (m.*f.field).resize(f.width - 1);
    return m;
}

MachineDescription DetectedMachineDescription() {
    return MachineDescriptionOf(platform::DescribeSystem(platform::ReadSystemTexts(), 49));
}

void OfferDescription(MachineDescription& into, const MachineDescription& offered) {
    for (const TextField& f : kTextFields)
        if ((into.*f.field).empty()) into.*f.field = offered.*f.field;
}

}  // namespace kx
