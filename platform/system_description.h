// What the system tells about the machine it runs on: processor clock, memory, cache,
// the operating system, the video adapter, the disks' models and the computer's maker
// and model. The texts are read from /proc, /sys and /etc; reading them is kept apart
// from the parsing, which is pure functions on the texts (tested on fixtures, fuzzed).
// Anything the system does not tell stays empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One graphics device as /sys/class/drm shows it.
struct DrmCardTexts {
    std::string uevent;      // device/uevent: DRIVER=..., PCI_ID=VVVV:DDDD
    std::string vram_total;  // device/mem_info_vram_total (bytes), where the driver has it
};

// One block device as /sys/block shows it.
struct BlockDeviceTexts {
    std::string name;       // "sda", "nvme0n1"
    std::string vendor;     // device/vendor
    std::string model;      // device/model
    std::string removable;  // removable: "1" for removable media
};

// One CPU cache of processor 0 as /sys/devices/system/cpu/cpu0/cache/index*/ shows it.
struct CacheTexts {
    std::string level;  // "2"
    std::string type;   // "Data", "Instruction", "Unified"
    std::string size;   // "512K"
};

// The raw texts a description is made from.
struct SystemTexts {
    std::string cpuinfo;       // /proc/cpuinfo
    std::string max_freq_khz;  // cpu0/cpufreq/cpuinfo_max_freq
    std::string meminfo;       // /proc/meminfo
    std::vector<CacheTexts> caches;
    std::string os_release;      // /etc/os-release (or /usr/lib/os-release)
    std::string kernel_name;     // /proc/sys/kernel/ostype ("Linux")
    std::string kernel_release;  // /proc/sys/kernel/osrelease
    std::string sys_vendor;      // /sys/class/dmi/id/sys_vendor
    std::string product_name;    // /sys/class/dmi/id/product_name
    std::vector<DrmCardTexts> cards;
    std::string pci_ids;  // the PCI ID database, where the system has one
    std::vector<BlockDeviceTexts> disks;
};

struct SystemDescription {
    std::string manufacturer;  // the computer's maker
    std::string make;          // its model
    std::string speed_mhz;     // "2445"
    std::string memory_mb;     // "24102"
    std::string cache_kb;      // the largest cache: "32768"
    std::string os;            // "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64"
    std::string video_adapter;
    std::string video_ram_mb;
    std::vector<std::string> disk_models;  // fixed disks in the system's order
};

// The value of the first "key : value" line of /proc/cpuinfo with this key.
std::optional<std::string> CpuinfoField(std::string_view cpuinfo, std::string_view key);
// The processor's clock in whole MHz: the highest frequency cpufreq gives (kHz), else
// cpuinfo's "cpu MHz", else the "@ 3.60GHz" of the model name.
std::optional<std::uint64_t> ProcessorClockMhz(std::string_view cpuinfo,
                                               std::string_view max_freq_khz);
// MemTotal of /proc/meminfo in whole MB (1024 kB each).
std::optional<std::uint64_t> MemoryMegabytes(std::string_view meminfo);
// A cache size as /sys writes it ("32K", "8M", "512") in KB.
std::optional<std::uint64_t> CacheSizeKilobytes(std::string_view size);
// The largest data or unified cache in KB, else cpuinfo's "cache size".
std::optional<std::uint64_t> LargestCacheKilobytes(const std::vector<CacheTexts>& caches,
                                                   std::string_view cpuinfo);
// The value of KEY=value in an os-release text, its quotes and escapes undone.
std::optional<std::string> OsReleaseField(std::string_view os_release, std::string_view key);
// "PRETTY_NAME, kernel release", shortened to NAME VERSION_ID when it would exceed
// `width` characters (and cut to `width` after that).
std::string OperatingSystemText(std::string_view os_release, std::string_view kernel_name,
                                std::string_view kernel_release, std::size_t width);
// The value of KEY=value in a uevent text.
std::optional<std::string> UeventField(std::string_view uevent, std::string_view key);
// The vendor's and device's names in a pci.ids text ("Intel Corporation", "HD Graphics
// 620"); empty parts where the database lacks them.
struct PciNames {
    std::string vendor;
    std::string device;
};
PciNames PciDeviceNames(std::string_view pci_ids, std::string_view vendor_id,
                        std::string_view device_id);
// The adapter of a DRM card: its names from the PCI database, else its PCI id and driver.
std::string VideoAdapterText(const DrmCardTexts& card, std::string_view pci_ids);
// A disk's model with its vendor in front where that adds something ("ATA" does not).
std::string DiskModelText(std::string_view vendor, std::string_view model);
// A DMI text, or empty for the placeholders firmware leaves ("To Be Filled By O.E.M.").
std::string DmiText(std::string_view text);

// The description made from the texts; the OS text is kept within `os_width` characters.
SystemDescription DescribeSystem(const SystemTexts& texts, std::size_t os_width);

// Reads the texts from the file tree at `root` ("" is the running system's "/").
SystemTexts ReadSystemTexts(const std::string& root = "");

}  // namespace platform
