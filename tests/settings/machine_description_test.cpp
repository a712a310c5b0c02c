#include "main/settings/machine_description.h"

#include <gtest/gtest.h>

#include "platform/settings_store.h"
#include "support/store_fixture.h"

namespace {

namespace store = platform::settings;
const std::string kGroup = "Configuration";

class MachineDescriptionTest : public kxtest::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        kx::MachineDescription before;
        before.manufacturer = "before";
        before.os = "before";
        before.cachesize = "before";
        before.disk2value = 5;
        kx::SetMachineDescription(before);
    }
    // Writes the thirteen values in store order, leaving out the one named.
    void WriteAllBut(const std::string& left_out) {
        const std::pair<const char*, const char*> texts[] = {
            {"Manufacturer", "Compaq"},   {"Make", "XL5100"},    {"Video Adapter", "Matrox"},
            {"Processor Speed", "100"},   {"Memory Size", "32"}, {"Physical Disk1", "Quantum"},
            {"Physical Disk2", "Maxtor"}, {"Video Ram", "4"},    {"OS Info", "NT 3.51"},
            {"CPU Cache Size", "512"}};
        for (auto [name, value] : texts) {
            if (left_out != name) {
                ASSERT_TRUE(store::WriteString(kGroup, name, value));
            }
        }
        const std::pair<const char*, int> numbers[] = {
            {"Video Ram Type", 3}, {"Disk1 Type", 4}, {"Disk2 Type", 3}};
        for (auto [name, value] : numbers) {
            if (left_out != name) {
                ASSERT_TRUE(store::WriteNumber(kGroup, name, value));
            }
        }
    }
};

TEST_F(MachineDescriptionTest, NoStoredDescriptionChangesNothing) {
    EXPECT_EQ(kx::GetRegEntry2(), 1);
    ASSERT_TRUE(store::WriteString("", "Sender", "me@example.org"));
    EXPECT_EQ(kx::GetRegEntry2(), 1);
    EXPECT_EQ(kx::CurrentMachineDescription().manufacturer, "before");
}

TEST_F(MachineDescriptionTest, ACompleteDescriptionIsReadWhole) {
    WriteAllBut("");
    EXPECT_EQ(kx::GetRegEntry2(), 0);
    kx::MachineDescription m = kx::CurrentMachineDescription();
    EXPECT_EQ(m.manufacturer, "Compaq");
    EXPECT_EQ(m.make, "XL5100");
    EXPECT_EQ(m.videoadapter, "Matrox");
    EXPECT_EQ(m.speed, "100");
    EXPECT_EQ(m.memory, "32");
    EXPECT_EQ(m.harddisk1, "Quantum");
    EXPECT_EQ(m.harddisk2, "Maxtor");
    EXPECT_EQ(m.ramvalue, 3);
    EXPECT_EQ(m.disk1value, 4);
    EXPECT_EQ(m.disk2value, 3);
    EXPECT_EQ(m.videoram, "4");
    EXPECT_EQ(m.os, "NT 3.51");
    EXPECT_EQ(m.cachesize, "512");
}

TEST_F(MachineDescriptionTest, TheFirstMissingValueStopsTheReadWithItsCode) {
    struct Case {
        const char* missing;
        int code;
    } cases[] = {{"Manufacturer", 2},    {"Make", 3},           {"Video Adapter", 4},
                 {"Processor Speed", 5}, {"Memory Size", 6},    {"Physical Disk1", 7},
                 {"Physical Disk2", 8},  {"Video Ram Type", 9}, {"Disk1 Type", 10},
                 {"Disk2 Type", 11},     {"Video Ram", 12},     {"OS Info", 13},
                 {"CPU Cache Size", 14}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        WriteAllBut(c.missing);
        EXPECT_EQ(kx::GetRegEntry2(), c.code) << c.missing;
    }
    // Without "CPU Cache Size" the twelve values before it are loaded and it keeps its old text.
    kx::MachineDescription m = kx::CurrentMachineDescription();
    EXPECT_EQ(m.manufacturer, "Compaq");
    EXPECT_EQ(m.os, "NT 3.51");
    EXPECT_EQ(m.cachesize, "before");
}

TEST_F(MachineDescriptionTest, AValueTooWideForItsFieldCannotBeRead) {
    WriteAllBut("");
    ASSERT_TRUE(store::WriteString(kGroup, "OS Info", std::string(50, 'x')));
    EXPECT_EQ(kx::GetRegEntry2(), 13);
    ASSERT_TRUE(store::WriteString(kGroup, "OS Info", std::string(49, 'x')));
    EXPECT_EQ(kx::GetRegEntry2(), 0);
    EXPECT_EQ(kx::CurrentMachineDescription().os, std::string(49, 'x'));
}

// A stored number outside the values of its field counts as missing: the read stops with
// the field's code and the field keeps what it held (4294967297 once wrapped to 1 and was
// printed as "Fast SCSI II").
TEST_F(MachineDescriptionTest, ANumberOutsideItsFieldCountsAsMissing) {
    struct Case {
        const char* name;
        const char* stored;
        int code;
    } cases[] = {{"Video Ram Type", "4", 9},        {"Video Ram Type", "-1", 9},
                 {"Disk1 Type", "7", 10},           {"Disk1 Type", "4294967297", 10},
                 {"Disk1 Type", "-4294967295", 10}, {"Disk2 Type", "99999999999", 11},
                 {"Disk2 Type", "-1", 11}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        WriteAllBut("");
        ASSERT_TRUE(store::WriteString(kGroup, c.name, c.stored));
        EXPECT_EQ(kx::GetRegEntry2(), c.code) << c.name << "=" << c.stored;
        const kx::MachineDescription m = kx::CurrentMachineDescription();
        EXPECT_EQ(m.ramvalue, c.code == 9 ? 0 : 3) << c.name << "=" << c.stored;
        EXPECT_EQ(m.disk1value, c.code <= 10 ? 0 : 4) << c.name << "=" << c.stored;
        EXPECT_EQ(m.disk2value, 5)
            << c.name << "=" << c.stored;  // the read stops before it or at it
    }
    // The ends of each range are values of the field.
    WriteAllBut("");
    ASSERT_TRUE(store::WriteNumber(kGroup, "Video Ram Type", 0));
    ASSERT_TRUE(store::WriteNumber(kGroup, "Disk1 Type", 6));
    ASSERT_TRUE(store::WriteNumber(kGroup, "Disk2 Type", 0));
    EXPECT_EQ(kx::GetRegEntry2(), 0);
    const kx::MachineDescription m = kx::CurrentMachineDescription();
    EXPECT_EQ(m.ramvalue, 0);
    EXPECT_EQ(m.disk1value, 6);
    EXPECT_EQ(m.disk2value, 0);
}

}  // namespace
