/*
 * Checks how GetRegEntry2 loads the machine description from the "Configuration" group of the
 * settings store into the program's current description. The tests put known values in memory,
 * write a full or damaged group to the store, run the read, then compare its return code and what
 * CurrentMachineDescription holds. The read goes through thirteen values in a fixed order and
 * stops at the first it cannot use, so its code tells how far it came. Fields before that point
 * hold stored values and the rest keep what they had.
 */
#include "main/settings/machine_description.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/settings_store.h"
#include "support/store_fixture.h"

namespace {

namespace store = platform::settings;
const std::string kGroup = "Configuration";

class MachineDescriptionTest : public kxtest::StoreTest {
  protected:
    // The old values mark what a read did not touch: a field still holding "before" or 5 was never
    // assigned. ramvalue and disk1value are left at their default of 0, which the number tests
    // below rely on.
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
        // Each text differs from the others, so a value loaded into the wrong field shows up in
        // the comparisons.
        const std::pair<const char*, const char*> texts[] = {
            {"Manufacturer", "Compaq"},   {"Make", "XL5100"},    {"Video Adapter", "Matrox"},
            {"Processor Speed", "100"},   {"Memory Size", "32"}, {"Physical Disk1", "Quantum"},
            {"Physical Disk2", "Maxtor"}, {"Video Ram", "4"},    {"OS Info", "NT 3.51"},
            {"CPU Cache Size", "512"}};
        for (auto [name, value] : texts) {
            // An empty left_out matches no name, so WriteAllBut("") stores the complete
            // description.
            if (left_out != name) {
                // A failed ASSERT returns from this helper only, not from the test that called it.
                // It also requires the helper to return void.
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

// Code 1 means the group itself is absent. Storing "Sender" outside the group creates a store but
// no "Configuration" group, so the code stays 1.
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

// A stored value left out, and the code the read stops with.
struct MissingValue {
    const char* missing;
    int code;
};
// GoogleTest finds this by its name and argument types and uses it to print the parameter in place
// of the struct's raw bytes.
void PrintTo(const MissingValue& c, std::ostream* out) {
    *out << c.missing;
}

class MachineDescriptionMissingValueTest : public MachineDescriptionTest,
                                           public ::testing::WithParamInterface<MissingValue> {};

TEST_P(MachineDescriptionMissingValueTest, TheFirstMissingValueStopsTheReadWithItsCode) {
    const MissingValue& c = GetParam();
    WriteAllBut(c.missing);
    EXPECT_EQ(kx::GetRegEntry2(), c.code) << c.missing;
}

// The codes follow the order of reading, which differs from the order in which WriteAllBut writes:
// "Video Ram Type" is read eighth and gives 9, "Video Ram" is read eleventh and gives 12. Each
// code is the position plus one, because 1 is taken by the missing group. A value added to the
// middle of the read shifts the codes after it.
INSTANTIATE_TEST_SUITE_P(
    Values, MachineDescriptionMissingValueTest,
    ::testing::Values(MissingValue{"Manufacturer", 2}, MissingValue{"Make", 3},
                      MissingValue{"Video Adapter", 4}, MissingValue{"Processor Speed", 5},
                      MissingValue{"Memory Size", 6}, MissingValue{"Physical Disk1", 7},
                      MissingValue{"Physical Disk2", 8}, MissingValue{"Video Ram Type", 9},
                      MissingValue{"Disk1 Type", 10}, MissingValue{"Disk2 Type", 11},
                      MissingValue{"Video Ram", 12}, MissingValue{"OS Info", 13},
                      MissingValue{"CPU Cache Size", 14}));

TEST_F(MachineDescriptionTest, AReadStoppedAtTheLastValueKeepsTheValuesBeforeIt) {
    // Without "CPU Cache Size" the twelve values before it are loaded and it keeps its old text.
    WriteAllBut("CPU Cache Size");
    EXPECT_EQ(kx::GetRegEntry2(), 14);
    kx::MachineDescription m = kx::CurrentMachineDescription();
    EXPECT_EQ(m.manufacturer, "Compaq");
    EXPECT_EQ(m.os, "NT 3.51");
    EXPECT_EQ(m.cachesize, "before");
}

TEST_F(MachineDescriptionTest, AValueTooWideForItsFieldCannotBeRead) {
    WriteAllBut("");
    // Written straight to the store, past the description's own writer, so the text is stored at
    // its full 50 characters. The read then stops at code 13 rather than cutting it, while 49
    // characters still fit.
    ASSERT_TRUE(store::WriteString(kGroup, "OS Info", std::string(50, 'x')));
    EXPECT_EQ(kx::GetRegEntry2(), 13);
    ASSERT_TRUE(store::WriteString(kGroup, "OS Info", std::string(49, 'x')));
    EXPECT_EQ(kx::GetRegEntry2(), 0);
    EXPECT_EQ(kx::CurrentMachineDescription().os, std::string(49, 'x'));
}

// A stored number outside the values of its field counts as missing: the read stops with
// the field's code and the field keeps what it held (4294967297 once wrapped to 1 and was
// printed as "Fast SCSI II").
struct StoredNumber {
    const char* name;
    const char* stored;
    int code;
};
void PrintTo(const StoredNumber& c, std::ostream* out) {
    *out << c.name << "=" << c.stored;
}

class MachineDescriptionNumberTest : public MachineDescriptionTest,
                                     public ::testing::WithParamInterface<StoredNumber> {};

TEST_P(MachineDescriptionNumberTest, ANumberOutsideItsFieldCountsAsMissing) {
    const StoredNumber& c = GetParam();
    WriteAllBut("");
    // Replaces one good number with text, since 4294967297 and the like do not fit the int that
    // WriteNumber is given elsewhere.
    ASSERT_TRUE(store::WriteString(kGroup, c.name, c.stored));
    EXPECT_EQ(kx::GetRegEntry2(), c.code) << c.name << "=" << c.stored;
    const kx::MachineDescription m = kx::CurrentMachineDescription();
    // Code 9 stops at this very field, which keeps its 0 from SetUp. With 10 or 11 the read has
    // already passed it and loaded 3.
    EXPECT_EQ(m.ramvalue, c.code == 9 ? 0 : 3) << c.name << "=" << c.stored;
    // The same one step later: codes 9 and 10 leave the 0 from SetUp, and only 11 comes after the
    // stored 4 was loaded.
    EXPECT_EQ(m.disk1value, c.code <= 10 ? 0 : 4) << c.name << "=" << c.stored;
    EXPECT_EQ(m.disk2value, 5) << c.name << "=" << c.stored;  // the read stops before it or at it
}

// Both large "Disk1 Type" numbers become 1 when cut to 32 bits (4294967297 - 4294967296, and
// -4294967295 + 4294967296), a valid kind. They pass only if the range is checked before
// narrowing.
INSTANTIATE_TEST_SUITE_P(Numbers, MachineDescriptionNumberTest,
                         ::testing::Values(StoredNumber{"Video Ram Type", "4", 9},
                                           StoredNumber{"Video Ram Type", "-1", 9},
                                           StoredNumber{"Disk1 Type", "7", 10},
                                           StoredNumber{"Disk1 Type", "4294967297", 10},
                                           StoredNumber{"Disk1 Type", "-4294967295", 10},
                                           StoredNumber{"Disk2 Type", "99999999999", 11},
                                           StoredNumber{"Disk2 Type", "-1", 11}));

// Counterpart of the refused numbers above: 6 is accepted for "Disk1 Type" where 7 was not, and 0
// where -1 was not.
TEST_F(MachineDescriptionTest, TheEndsOfEachNumbersRangeAreValuesOfItsField) {
    WriteAllBut("");
    ASSERT_TRUE(store::WriteNumber(kGroup, "Video Ram Type", 0));
    ASSERT_TRUE(store::WriteNumber(kGroup, "Disk1 Type", 6));
    ASSERT_TRUE(store::WriteNumber(kGroup, "Disk2 Type", 0));
    EXPECT_EQ(kx::GetRegEntry2(), 0);
    const kx::MachineDescription m = kx::CurrentMachineDescription();
    EXPECT_EQ(m.ramvalue, 0);
    EXPECT_EQ(m.disk1value, 6);
    // SetUp left 5 here, so the 0 must come from the store.
    EXPECT_EQ(m.disk2value, 0);
}

}  // namespace
