// Describing the machine: each parser on the texts the system writes (fixtures taken
// from real machines' shapes), then a whole file tree read as the running system's.
#include "platform/system_description.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using platform::CacheTexts;

// The two processors report different clocks, 800.021 and 4299.950, and the model name claims a
// third, 3.20GHz, so an expected value shows which source was read. The cache size stands under
// processor 0 alone and serves as the fallback in the cache test.
const char kIntelCpuinfo[] =
    "processor\t: 0\n"
    "vendor_id\t: GenuineIntel\n"
    "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
    "cpu MHz\t\t: 800.021\n"
    "cache size\t: 12288 KB\n"
    "\n"
    "processor\t: 1\n"
    "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
    "cpu MHz\t\t: 4299.950\n";

// The sources are tried in order of trust. 4600000 kHz divided by 1000 gives 4600; with that text
// empty or unreadable, the first "cpu MHz" line counts, rounded to the nearest whole number
// (2445.504 becomes 2446); last comes the figure after "@" in the model name, where 3.50GHz gives
// 3500. A result of 0 MHz is reported as no value.
TEST(SystemDescription, ProcessorClockPrefersCpufreqThenCpuinfoThenTheModelName) {
    const struct {
        const char* cpuinfo;
        const char* max_freq_khz;
        std::optional<std::uint64_t> mhz;
    } cases[] = {
        {kIntelCpuinfo, "4600000\n", 4600},
        {kIntelCpuinfo, "", 800},  // the first processor's current clock
        {kIntelCpuinfo, "garbage", 800},
        {"model name\t: Intel(R) Pentium(R) CPU G4560 @ 3.50GHz\n", "", 3500},
        {"model name\t: AMD EPYC\ncpu MHz\t\t: 2445.504\n", "", 2446},
        {"model name\t: Weird CPU @ 900MHz\n", "", 900},
        {"model name\t: AMD EPYC\n", "", std::nullopt},
        {"", "", std::nullopt},
        {"cpu MHz\t\t: \n", "12", std::nullopt},  // 12 kHz is no clock
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::ProcessorClockMhz(c.cpuinfo, c.max_freq_khz), c.mhz)
            << c.cpuinfo << c.max_freq_khz;
}

// The division by 1024 drops the remainder: 24680644 kB is 24102 MB and 196 kB over. So 1023 kB
// gives 0, which is a value, while a missing number or a foreign unit gives none. The second row
// puts another field first, so the line must be found by its key.
TEST(SystemDescription, MemoryIsMemTotalInWholeMegabytes) {
    const struct {
        const char* meminfo;
        std::optional<std::uint64_t> mb;
    } cases[] = {
        {"MemTotal:       24680644 kB\nMemFree:        17969232 kB\n", 24102},
        {"MemFree:  1 kB\nMemTotal:  1048576 kB\n", 1024},
        {"MemTotal:  1023 kB\n", 0},
        {"MemTotal:  1048576 MB\n", std::nullopt},  // not the unit the kernel writes
        {"MemTotal:\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::MemoryMegabytes(c.meminfo), c.mb) << c.meminfo;
}

// Sizes come out in kilobytes, so "8M" is 8 * 1024 = 8192. A unit without digits and an unknown
// unit both give no value instead of a guess.
TEST(SystemDescription, CacheIsTheLargestDataOrUnifiedCache) {
    EXPECT_EQ(platform::CacheSizeKilobytes("32K\n"), 32u);
    EXPECT_EQ(platform::CacheSizeKilobytes("8M"), 8192u);
    EXPECT_EQ(platform::CacheSizeKilobytes("512 KB"), 512u);
    EXPECT_EQ(platform::CacheSizeKilobytes("K"), std::nullopt);
    EXPECT_EQ(platform::CacheSizeKilobytes("12Q"), std::nullopt);
    const std::vector<CacheTexts> caches = {{"1\n", "Data\n", "32K\n"},
                                            {"1\n", "Instruction\n", "64K\n"},
                                            {"2\n", "Unified\n", "512K\n"},
                                            {"3\n", "Unified\n", "32768K\n"}};
    // The answer, 32768, differs from cpuinfo's 12288, so this also shows that the fallback stays
    // out when a usable cache is listed.
    EXPECT_EQ(platform::LargestCacheKilobytes(caches, kIntelCpuinfo), 32768u);
    // An instruction cache alone does not count; cpuinfo's figure stands in.
    EXPECT_EQ(platform::LargestCacheKilobytes({{"1", "Instruction", "1024K"}}, kIntelCpuinfo),
              12288u);
    // With neither source the result is no value, which callers can tell apart from a size of 0.
    EXPECT_EQ(platform::LargestCacheKilobytes({}, ""), std::nullopt);
}

const char kOsRelease[] =
    "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
    "NAME=\"Debian GNU/Linux\"\n"
    "VERSION_ID=\"12\"\n"
    "ID=debian\n";

// Keys must match whole: "ID" must not stop at VERSION_ID, and "VERSION" must not be answered by
// it. Quotes around a value are removed, while quotes inside it survive.
TEST(SystemDescription, OperatingSystemIsTheReleaseNameAndTheKernel) {
    EXPECT_EQ(platform::OsReleaseField(kOsRelease, "ID"), "debian");
    EXPECT_EQ(platform::OsReleaseField("NAME='Q \"x\"'\n", "NAME"), "Q \"x\"");
    EXPECT_EQ(platform::OsReleaseField("NAME=\"a \\\"b\\\"\"\n", "NAME"), "a \"b\"");
    EXPECT_EQ(platform::OsReleaseField(kOsRelease, "VERSION"), std::nullopt);
    // The width chooses the form. With PRETTY_NAME the Debian text is exactly 52 characters, so it
    // fits in 52 but not in 49, where NAME and VERSION_ID give a text of 41. At 20 even that one
    // is too long and is cut after the comma.
    const struct {
        const char* os_release;
        const char* release;
        std::size_t width;
        const char* text;
    } cases[] = {
        {kOsRelease, "6.1.0-18-amd64\n", 49, "Debian GNU/Linux 12, Linux 6.1.0-18-amd64"},
        {kOsRelease, "6.1.0-18-amd64\n", 52,
         "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64"},
        {kOsRelease, "6.1.0-18-amd64", 20, "Debian GNU/Linux 12,"},
        {"", "6.1.0", 49, "Linux 6.1.0"},
        {"NAME=Arch\n", "", 49, "Linux"},
        {"PRETTY_NAME=\"Arch Linux\"\n", "6.7.1-arch1-1", 49, "Arch Linux, Linux 6.7.1-arch1-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::OperatingSystemText(c.os_release, "Linux\n", c.release, c.width),
                  c.text)
            << c.release << " " << c.width;
}

// Indentation carries the meaning: vendors start at the margin, devices follow one tab in,
// subsystems two. The subsystem line sits before 3e92 so that a lookup has to pass over it, and
// the class section at the end also has a one-tab line that belongs to no vendor.
const char kPciIds[] =
    "# comment\n"
    "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
    "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
    "8086  Intel Corporation\n"
    "\t3e91  CoffeeLake-S GT2 [UHD Graphics 630]\n"
    "\t\t1028 0869  Vostro 3470\n"
    "\t3e92  CoffeeLake-S GT2 [UHD Graphics 630]\n"
    "C 03  Display controller\n"
    "\t00  VGA compatible controller\n";

TEST(SystemDescription, VideoAdapterIsNamedFromThePciDatabaseElseByIdAndDriver) {
    // The uevent ids are in upper case and the database in lower case, so matching must ignore
    // case, while the fallback text keeps the uevent's spelling. A known vendor with an unknown
    // device, 8086:1234, falls back to id and driver; the vendor's name alone is not used.
    const struct {
        const char* uevent;
        const char* pci_ids;
        const char* text;
    } cases[] = {
        {"DRIVER=i915\nPCI_CLASS=30000\nPCI_ID=8086:3E92\n", kPciIds,
         "Intel Corporation CoffeeLake-S GT2 [UHD Graphics 630]"},
        {"DRIVER=amdgpu\nPCI_ID=1002:73BF\n", kPciIds,
         "Advanced Micro Devices, Inc. [AMD/ATI] Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]"},
        {"DRIVER=i915\nPCI_ID=8086:1234\n", kPciIds,
         "PCI 8086:1234 (i915)"},  // not in the database
        {"DRIVER=i915\nPCI_ID=8086:3E92\n", "", "PCI 8086:3E92 (i915)"},
        {"DRIVER=vc4-drm\n", kPciIds, "vc4-drm"},  // a device on no PCI bus
        {"", kPciIds, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::VideoAdapterText({c.uevent, ""}, c.pci_ids), c.text) << c.uevent;
    // A device id under another vendor is not taken for this one's.
    EXPECT_EQ(platform::PciDeviceNames(kPciIds, "1002", "3e92").device, "");
    // Ids with a 0x prefix must find the same entry as bare ones.
    EXPECT_EQ(platform::PciDeviceNames(kPciIds, "0x8086", "0x3e91").device,
              "CoffeeLake-S GT2 [UHD Graphics 630]");
}

// Padding is trimmed. "ATA" is dropped as a vendor since it names the interface, not a maker, and
// a vendor that already begins the model (WDC) is not repeated. Stock phrases that firmware leaves
// in unfilled fields count as empty.
TEST(SystemDescription, DiskModelsAndMakerTexts) {
    EXPECT_EQ(platform::DiskModelText("ATA     \n", "Samsung SSD 860 \n"), "Samsung SSD 860");
    EXPECT_EQ(platform::DiskModelText("", "Samsung SSD 970 EVO Plus 1TB\n"),
              "Samsung SSD 970 EVO Plus 1TB");
    EXPECT_EQ(platform::DiskModelText("SEAGATE \n", "ST4000NM0023\n"), "SEAGATE ST4000NM0023");
    EXPECT_EQ(platform::DiskModelText("WDC\n", "WDC WD10EZEX\n"), "WDC WD10EZEX");
    EXPECT_EQ(platform::DiskModelText("ATA", ""), "");
    EXPECT_EQ(platform::DmiText("LENOVO\n"), "LENOVO");
    EXPECT_EQ(platform::DmiText("To Be Filled By O.E.M.\n"), "");
    EXPECT_EQ(platform::DmiText("Default string"), "");
}

// Builds a private file tree laid out like the system's root, which ReadSystemTexts then reads in
// place of "/". The process id in the name keeps test processes running side by side apart, and
// the removal in SetUp clears a tree left by an earlier run that had the same id. SetUp does not
// create the root.
class SystemTreeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("kx-system-" + std::to_string(::getpid()));
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    // The path must be relative: joining an absolute one with operator/ would discard root_ and
    // write to the real system. The temporary stream closes at the end of its statement, so the
    // text is on disk before anything reads it.
    void Put(const std::string& path, const std::string& text) {
        fs::create_directories((root_ / path).parent_path());
        std::ofstream(root_ / path) << text;
    }
    fs::path root_;
};

TEST_F(SystemTreeTest, AWholeTreeIsReadAndDescribed) {
    Put("proc/cpuinfo", kIntelCpuinfo);
    Put("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "4600000\n");
    Put("proc/meminfo", "MemTotal:       16318480 kB\n");
    // Naming std::tuple in the first entry fixes the element type; the bare braces after it
    // convert to that type.
    for (const auto& [index, level, type, size] : {std::tuple{"index0", "1", "Data", "32K"},
                                                   {"index1", "1", "Instruction", "32K"},
                                                   {"index2", "2", "Unified", "256K"},
                                                   {"index3", "3", "Unified", "12288K"}}) {
        const std::string dir = std::string("sys/devices/system/cpu/cpu0/cache/") + index;
        Put(dir + "/level", std::string(level) + "\n");
        Put(dir + "/type", std::string(type) + "\n");
        Put(dir + "/size", std::string(size) + "\n");
    }
    Put("etc/os-release", kOsRelease);
    Put("proc/sys/kernel/ostype", "Linux\n");
    Put("proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
    Put("sys/class/dmi/id/sys_vendor", "Dell Inc.\n");
    Put("sys/class/dmi/id/product_name", "OptiPlex 7060\n");
    Put("sys/class/drm/card0/device/uevent", "DRIVER=i915\nPCI_ID=8086:3E92\n");
    // A connector's directory begins with the card's name but is no adapter; the description must
    // still come from card0.
    Put("sys/class/drm/card0-HDMI-A-1/status", "connected\n");
    Put("usr/share/misc/pci.ids", kPciIds);
    // loop0 has no device/model file and must not appear among the disks.
    Put("sys/block/loop0/removable", "0\n");
    Put("sys/block/nvme0n1/device/model", "Samsung SSD 970 EVO Plus 1TB            \n");
    Put("sys/block/nvme0n1/removable", "0\n");
    Put("sys/block/sda/device/vendor", "ATA     \n");
    Put("sys/block/sda/device/model", "WDC WD10EZEX-08W\n");
    Put("sys/block/sda/removable", "0\n");
    // This disk has a model like the others but is marked removable, which alone keeps it off the
    // list.
    Put("sys/block/sdb/device/vendor", "SanDisk \n");
    Put("sys/block/sdb/device/model", "Cruzer Blade    \n");
    Put("sys/block/sdb/removable", "1\n");

    const platform::SystemDescription d =
        platform::DescribeSystem(platform::ReadSystemTexts(root_.string()), 60);
    EXPECT_EQ(d.manufacturer, "Dell Inc.");
    EXPECT_EQ(d.make, "OptiPlex 7060");
    EXPECT_EQ(d.speed_mhz, "4600");
    // 16318480 kB / 1024 is 15936, with 16 kB dropped.
    EXPECT_EQ(d.memory_mb, "15936");
    EXPECT_EQ(d.cache_kb, "12288");
    EXPECT_EQ(d.os, "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64");
    EXPECT_EQ(d.video_adapter, "Intel Corporation CoffeeLake-S GT2 [UHD Graphics 630]");
    EXPECT_EQ(d.video_ram_mb, "");
    // The comparison includes the order, nvme0n1 before sda, though a directory may be listed in
    // any order.
    EXPECT_EQ(d.disk_models,
              (std::vector<std::string>{"Samsung SSD 970 EVO Plus 1TB", "WDC WD10EZEX-08W"}));
}

// Absent sources must give empty strings, not "0" or a bare "Linux". The root is created here
// because no Put call does it.
TEST_F(SystemTreeTest, AnEmptyTreeTellsNothing) {
    fs::create_directories(root_);
    const platform::SystemDescription d =
        platform::DescribeSystem(platform::ReadSystemTexts(root_.string()), 49);
    EXPECT_EQ(d.speed_mhz, "");
    EXPECT_EQ(d.memory_mb, "");
    EXPECT_EQ(d.cache_kb, "");
    EXPECT_EQ(d.os, "");
    EXPECT_EQ(d.video_adapter, "");
    EXPECT_TRUE(d.disk_models.empty());
}

TEST_F(SystemTreeTest, VideoMemoryOfADriverThatTellsIt) {
    Put("sys/class/drm/card0/device/uevent", "DRIVER=amdgpu\nPCI_ID=1002:73BF\n");
    Put("sys/class/drm/card0/device/mem_info_vram_total", "17163091968\n");
    const platform::SystemDescription d =
        platform::DescribeSystem(platform::ReadSystemTexts(root_.string()), 49);
    EXPECT_EQ(d.video_adapter, "PCI 1002:73BF (amdgpu)");
    // 17163091968 bytes / 1048576 is exactly 16368. The tree holds no pci.ids, hence the adapter's
    // text by id and driver above.
    EXPECT_EQ(d.video_ram_mb, "16368");
}

}  // namespace
