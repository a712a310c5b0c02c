// The system's description in the stored description's fields: cut to their widths,
// and offered only where a field is empty.
#include "main/settings/detected_description.h"

#include <gtest/gtest.h>

namespace {

// Two fields lose text here: the manufacturer shrinks from 150 characters to 99 and the OS text
// from 60 to 49. The other texts fit and must arrive unchanged.
TEST(DetectedDescription, TextsGoToTheirFieldsCutToTheFieldWidths) {
    platform::SystemDescription system;
    system.manufacturer = std::string(150, 'M');
    system.make = "OptiPlex 7060";
    system.speed_mhz = "4600";
    system.memory_mb = "15936";
    system.cache_kb = "12288";
    system.os = std::string(60, 'o');
    system.video_adapter = "Intel Corporation CoffeeLake-S GT2 [UHD Graphics 630]";
    system.video_ram_mb = "128";
    // The description has two disk fields, filled in list order, so "third" has nowhere to go and
    // is dropped.
    system.disk_models = {"Samsung SSD 970 EVO Plus 1TB", "WDC WD10EZEX-08W", "third"};
    const kx::MachineDescription m = kx::MachineDescriptionOf(system);
    EXPECT_EQ(m.manufacturer, std::string(99, 'M'));
    EXPECT_EQ(m.make, "OptiPlex 7060");
    EXPECT_EQ(m.speed, "4600");
    EXPECT_EQ(m.memory, "15936");
    EXPECT_EQ(m.cachesize, "12288");
    EXPECT_EQ(m.os, std::string(49, 'o'));
    EXPECT_EQ(m.videoadapter, system.video_adapter);
    EXPECT_EQ(m.videoram, "128");
    EXPECT_EQ(m.harddisk1, "Samsung SSD 970 EVO Plus 1TB");
    EXPECT_EQ(m.harddisk2, "WDC WD10EZEX-08W");
    // The kinds are the user's to choose.
    EXPECT_EQ(m.ramvalue, 0);
    EXPECT_EQ(m.disk1value, 0);
    EXPECT_EQ(m.disk2value, 0);
}

// OfferDescription changes its first argument in place. Manufacturer is already "Acme" and stays,
// while the empty make and os are filled.
TEST(DetectedDescription, OnlyEmptyTextsTakeWhatIsOffered) {
    kx::MachineDescription typed;
    typed.manufacturer = "Acme";
    typed.disk1value = 4;
    kx::MachineDescription offered;
    offered.manufacturer = "Dell Inc.";
    offered.make = "OptiPlex 7060";
    offered.os = "Linux";
    offered.disk1value = 6;
    kx::OfferDescription(typed, offered);
    EXPECT_EQ(typed.manufacturer, "Acme");
    EXPECT_EQ(typed.make, "OptiPlex 7060");
    EXPECT_EQ(typed.os, "Linux");
    // A kind that was already chosen stands: 4 is not replaced by the offered 6.
    EXPECT_EQ(typed.disk1value, 4);
    // Speed is empty on both sides, so there is nothing to take and it stays empty.
    EXPECT_EQ(typed.speed, "");
}

}  // namespace
