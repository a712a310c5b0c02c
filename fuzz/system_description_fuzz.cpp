// Fuzzes the parsers of the /proc, /sys and /etc texts that describe the machine. The
// input is cut at 0x01 bytes into the texts in SystemTexts order (cpuinfo, the cpufreq
// maximum, meminfo, a cache's level, type and size, os-release, kernel name and
// release, DMI vendor and product, a DRM uevent and its video memory, pci.ids, a disk's
// vendor, model and removable flag). Nothing past a text is read, the OS text keeps
// within its width and the figures are plain numbers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/system_description.h"

namespace {

bool AllDigits(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t cut = bytes.find('\x01', start);
        parts.push_back(
            bytes.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
    parts.resize(19);
    platform::SystemTexts t;
    t.cpuinfo = parts[0];
    t.max_freq_khz = parts[1];
    t.meminfo = parts[2];
    t.caches.push_back({parts[3], parts[4], parts[5]});
    t.os_release = parts[6];
    t.kernel_name = parts[7];
    t.kernel_release = parts[8];
    t.sys_vendor = parts[9];
    t.product_name = parts[10];
    t.cards.push_back({parts[11], parts[12]});
    t.pci_ids = parts[13];
    t.disks.push_back({"sda", parts[14], parts[15], parts[16]});
    const std::size_t width = parts[17].size() % 64;

    const platform::SystemDescription d = platform::DescribeSystem(t, width);
    if (d.os.size() > width) __builtin_trap();
    if (!AllDigits(d.speed_mhz) || !AllDigits(d.memory_mb) || !AllDigits(d.cache_kb) ||
        !AllDigits(d.video_ram_mb))
        __builtin_trap();
    if (d.disk_models.size() > 1) __builtin_trap();

    // The whole input as each single text, too.
    (void)platform::ProcessorClockMhz(bytes, bytes);
    (void)platform::MemoryMegabytes(bytes);
    (void)platform::CacheSizeKilobytes(bytes);
    (void)platform::OsReleaseField(bytes, "PRETTY_NAME");
    (void)platform::PciDeviceNames(bytes, parts[18].substr(0, 4),
                                   parts[18].size() > 4 ? parts[18].substr(4) : "");
    (void)platform::DmiText(bytes);
    return 0;
}
