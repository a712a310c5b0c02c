// The drive enumeration at start-up: drive kinds to menu items, lines and the table.
#include "main/disk/drive_table.h"

#include <gtest/gtest.h>

#include <map>

#include "main/disk/disk_test.h"
#include "main/engine/run_mode.h"
#include "main/engine/suite_runner.h"
#include "support/engine_fixture.h"

namespace {

using platform::DriveKind;
using platform::LogicalDrive;

// Feeds made-up drives to the enumeration and records what it does to the menu. Both menu
// callbacks append to the one list calls, so tests check the order between them as well as their
// texts. The 116 in "checked" and "before 116" is written by the fixture; only the number that
// starts an inserted item comes from the code under test.
class DriveTableTest : public kxtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        kx::DriveMenu menu;
        menu.take_placeholder = [this](const std::string& text) {
            calls.push_back("116 " + text + " checked");
        };
        menu.insert_item = [this](int command, const std::string& text) {
            calls.push_back(std::to_string(command) + " " + text + " before 116");
        };
        kx::InstallDriveMenu(menu);
    }
    void TearDown() override {
        // The callbacks capture this, so an empty menu replaces them before the fixture goes away.
        kx::InstallDriveMenu({});
        kx::InstallDriveSource(nullptr);
        EngineTest::TearDown();
    }
    void Enumerate(std::vector<LogicalDrive> drives) {
        // The lambda owns the list and returns a copy, so the source gives the same drives however
        // often it is asked.
        kx::InstallDriveSource([drives = std::move(drives)] { return drives; });
        // A loop count of 0 only enumerates: it fills the menu and the table and measures nothing.
        EXPECT_EQ(kx::DoDiskBench(0), 0);
    }
    std::vector<std::string> calls;
};

struct EnumerationCase {
    const char* what;
    std::vector<LogicalDrive> drives;
    std::vector<std::string> menu;
    std::vector<std::string> lines;
    std::vector<std::string> table;
};

// Only fixed drives reach the menu and the table. The first takes over the placeholder item and
// later ones are inserted from 117 on. An unknown kind or a missing root adds a line to the report
// instead, while removable, remote, optical and RAM drives are passed over silently.
TEST_F(DriveTableTest, KindsGiveMenuItemsLinesAndTable) {
    const EnumerationCase cases[] = {
        {"nothing mounted", {}, {}, {}, {}},
        {"no fixed drive",
         {{"/media/stick", "vfat", DriveKind::Removable},
          {"/net", "nfs4", DriveKind::Remote},
          {"/cdrom", "iso9660", DriveKind::Optical},
          {"/tmp", "tmpfs", DriveKind::Ram}},
         {},
         {},
         {}},
        {"one fixed drive among others",
         {{"/", "ext4", DriveKind::Fixed},
          {"/media/stick", "vfat", DriveKind::Removable},
          {"/tmp", "tmpfs", DriveKind::Ram}},
         {"116 Test Drive / checked"},
         {},
         {"/"}},
        {"two fixed drives",
         {{"/", "ext4", DriveKind::Fixed}, {"/home", "xfs", DriveKind::Fixed}},
         {"116 Test Drive / checked", "117 Test Drive /home before 116"},
         {},
         {"/", "/home"}},
        {"unknown kind and missing root",
         {{"/odd", "weirdfs", DriveKind::Unknown},
          {"/data", "ext4", DriveKind::Fixed},
          {"/gone", "ext4", DriveKind::NoRootDir}},
         {"116 Test Drive /data checked"},
         {"Can't determine disk drives", "root directory doesn't exist"},
         {"/data"}},
    };
    for (const EnumerationCase& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        kx::szGreeting().Clear();
        Enumerate(c.drives);
        EXPECT_EQ(calls, c.menu);
        EXPECT_EQ(lines(), c.lines);
        // The sizes are asserted before the loop, as a shorter table would otherwise be read past
        // its end.
        ASSERT_EQ(kx::FixedDriveCount(), static_cast<int>(c.table.size()));
        const auto fixed = kx::FixedDrives();
        ASSERT_EQ(fixed.size(), c.table.size());
        for (std::size_t k = 0; k < c.table.size(); ++k) EXPECT_EQ(fixed[k].root, c.table[k]);
    }
}

// From mount descriptions to menu items: the machine's mount table, as text, with what
// /sys says of each device.
TEST_F(DriveTableTest, MountDescriptionsBecomeMenuItems) {
    struct Case {
        const char* what;
        const char* mountinfo;
        std::vector<std::string> menu;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"pseudo, removable, network, optical and RAM only",
         "22 1 0:21 / /proc rw - proc proc rw\n"
         "23 1 0:22 / /sys rw - sysfs sysfs rw\n"
         "24 1 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
         "25 1 0:50 / /net rw - nfs4 srv:/export rw\n"
         "26 1 11:0 / /cdrom ro - iso9660 /dev/sr0 ro\n"
         "27 1 0:30 / /tmp rw - tmpfs tmpfs rw\n",
         {},
         {}},
        {"two fixed drives among them",
         "22 1 0:21 / /proc rw - proc proc rw\n"
         "28 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "24 1 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
         "29 1 8:2 / /home rw - xfs /dev/sda2 rw\n"
         "27 1 0:30 / /tmp rw - tmpfs tmpfs rw\n",
         {"116 Test Drive / checked", "117 Test Drive /home before 116"},
         {}},
        {"a device nobody knows",
         "28 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "30 1 8:99 / /odd rw - ext4 /dev/sdz9 rw\n",
         {"116 Test Drive / checked"},
         {"Can't determine disk drives"}},
    };
    // /dev/sdz9 is left out on purpose. The lookup then returns a default BlockDevice, and the
    // mount ends as an unknown kind, with a report line and no menu item.
    const std::map<std::string, platform::BlockDevice> devices = {
        {"/dev/sda1", {true, "sda", false}},
        {"/dev/sda2", {true, "sda", false}},
        {"/dev/sdb1", {true, "sdb", true}},
        {"/dev/sr0", {true, "sr0", true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        kx::szGreeting().Clear();
        // Both lookups are replaced, so the result depends on neither the devices nor the
        // directories of the machine that runs the test. Every root is reported as an existing
        // directory.
        const auto drives = platform::DrivesOfMounts(
            platform::ParseMountInfo(c.mountinfo),
            [&](const platform::MountEntry& m) {
                auto it = devices.find(m.source);
                return it == devices.end() ? platform::BlockDevice{} : it->second;
            },
            [](const std::string&) { return platform::RootState::Directory; });
        Enumerate(drives);
        EXPECT_EQ(calls, c.menu);
        EXPECT_EQ(lines(), c.lines);
        // Menu and table have equal lengths here only because the cases hold few drives; past the
        // last menu command they part.
        EXPECT_EQ(kx::FixedDriveCount(), static_cast<int>(c.menu.size()));
    }
}

// Commands run from 116 to 126, which is eleven items. Of the thirteen drives /d10 to /d22, /d20
// gets the last one, and /d21 and /d22 are found only in the table, at positions 11 and 12.
TEST_F(DriveTableTest, DrivesPastTheLastCommandGetNoItemButStayInTheTable) {
    std::vector<LogicalDrive> drives;
    for (int k = 0; k < 13; ++k)
        drives.push_back({"/d" + std::to_string(10 + k), "ext4", DriveKind::Fixed});
    Enumerate(drives);
    ASSERT_EQ(calls.size(), 11u);
    EXPECT_EQ(calls.front(), "116 Test Drive /d10 checked");
    EXPECT_EQ(calls.back(), "126 Test Drive /d20 before 116");
    EXPECT_EQ(kx::FixedDriveCount(), 13);
    EXPECT_EQ(kx::FixedDrives()[12].root, "/d22");
}

// An empty table is no error: even with 25 loops the call returns 0 and shows neither a heading
// nor a box.
TEST_F(DriveTableTest, NoFixedDriveMeansTheDiskTestWritesNothing) {
    Enumerate({{"/tmp", "tmpfs", DriveKind::Ram}});
    EXPECT_EQ(kx::DoDiskBench(25), 0);
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(messages.messages().empty());
}

// The table has two drives, but a value-initialised choice selects none of them. Both roots are
// real paths, so a drive tested by mistake would be written to.
TEST_F(DriveTableTest, NoDriveChosenMeansTheDiskTestWritesNothing) {
    Enumerate({{"/", "ext4", DriveKind::Fixed}, {"/home", "ext4", DriveKind::Fixed}});
    EXPECT_EQ(kx::DoDiskTest(kx::DriveChoice{}, 25), 0);
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(DriveTableTest, APathChoosesTheFixedDriveOfItsFilesystem) {
    // The machine's own drives.
    kx::InstallDriveSource(nullptr);
    // Rebuilds the table from the real mounts, now that no source is installed. The result depends
    // on the machine, hence the skip when it has no fixed drive.
    kx::DoDiskBench(0);
    const auto fixed = kx::FixedDrives();
    if (fixed.empty()) GTEST_SKIP() << "this machine has no fixed drive";
    EXPECT_EQ(kx::DrivePositionOf(fixed[0].root), 0);
    // Two ways to have no position: /proc/self exists but is on no fixed drive, and the next path
    // does not exist. Both give nullopt, which must not be confused with 0, the first drive.
    EXPECT_EQ(kx::DrivePositionOf("/proc/self"), std::nullopt);
    EXPECT_EQ(kx::DrivePositionOf("/no/such/path"), std::nullopt);
}

}  // namespace
