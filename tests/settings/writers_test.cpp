/*
 * Checks the writers of the machine description and the preferences by a round trip: set values in
 * memory, write them, clear the memory, read them back and compare. CreateRegEntry2 pairs with
 * GetRegEntry2, and CreateRegEntry with GetRegEntry. The values in memory are shared by the whole
 * program, so the clearing step is what proves that the results come from the store. A last case
 * makes the store unwritable and expects a code and a message from each writer.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "main/engine/run_mode.h"
#include "main/settings/machine_description.h"
#include "main/settings/preferences.h"
#include "platform/message_sink.h"
#include "support/engine_fixture.h"
#include "support/preference_switches.h"
#include "support/store_fixture.h"

namespace {

namespace store = platform::settings;

class WritersTest : public kxtest::StoreTest {
  protected:
    platform::MessageRecorder messages;
    // Makes every write fail: a folder stands where the store file would be.
    void BlockTheStore() {
        // A directory cannot be opened as a file for writing, so this works whatever rights the
        // tests run with.
        std::filesystem::create_directories(dir_ / "Shareware" / "Kestrix.ini");
    }
};

TEST_F(WritersTest, TheMachineDescriptionIsWrittenWholeAndReadBackAlike) {
    kx::MachineDescription m;
    m.manufacturer = std::string(150, 'M');  // longer than its field: stored cut to 99
    m.make = "P90";
    m.videoadapter = "Matrox";
    m.speed = "90";
    m.memory = "16";
    m.harddisk1 = "Quantum";
    // An empty text is stored as a value of its own. Were it left out, the read below would stop
    // with a code instead of returning 0.
    m.harddisk2 = "";
    m.ramvalue = 2;
    m.disk1value = 4;
    m.disk2value = 3;
    m.videoram = "4";
    m.os = "NT";
    m.cachesize = "256";
    kx::SetMachineDescription(m);
    EXPECT_EQ(kx::CreateRegEntry2(), 0);
    EXPECT_TRUE(messages.messages().empty());

    // Without this the comparisons would pass on the values still in memory, even if nothing had
    // been stored.
    kx::SetMachineDescription({});
    EXPECT_EQ(kx::GetRegEntry2(), 0);
    kx::MachineDescription back = kx::CurrentMachineDescription();
    EXPECT_EQ(back.manufacturer, std::string(99, 'M'));
    EXPECT_EQ(back.make, "P90");
    EXPECT_EQ(back.harddisk2, "");
    EXPECT_EQ(back.ramvalue, 2);
    EXPECT_EQ(back.disk1value, 4);
    EXPECT_EQ(back.disk2value, 3);
    EXPECT_EQ(back.cachesize, "256");
}

TEST_F(WritersTest, AnUnwritableStoreIsReportedWithItsCode) {
    BlockTheStore();
    // Both writers show the same text, so only the return codes tell them apart: 1 for the
    // description, 10 for the preferences.
    EXPECT_EQ(kx::CreateRegEntry2(), 1);
    EXPECT_EQ(kx::CreateRegEntry(), 10);
    kxtest::ExpectMessages(messages, {{"Error in creating Kestrix key in the registry",
                                       "Registry Exception", platform::MessageIcon::Warning},
                                      {"Error in creating Kestrix key in the registry",
                                       "Registry Exception", platform::MessageIcon::Warning}});
}

TEST_F(WritersTest, ThePreferencesAreWrittenAndReadBack) {
    kx::SetPreferences({"smtp.example.org", "me@example.org", "/home/me/sig.txt"});
    kxtest::SetSwitches(1, 1);
    EXPECT_EQ(kx::CreateRegEntry(), 0);
    kx::SetPreferences({});
    // Both switches were written as 1, so 0 here shows that the read sets them again.
    kxtest::SetSwitches(0, 0);
    EXPECT_EQ(kx::GetRegEntry(), 0);
    EXPECT_EQ(kx::CurrentPreferences().SMTPHost, "smtp.example.org");
    EXPECT_EQ(kx::CurrentPreferences().endmailfile, "/home/me/sig.txt");
    EXPECT_EQ(kxtest::MultiThreadSwitch(), 1);
    EXPECT_EQ(kxtest::LongTestSwitch(), 1);
    EXPECT_EQ(store::ReadString("", "Sender"), "me@example.org");
    // The switches outlive the fixture, so they are put back for the tests that follow.
    kxtest::SetSwitches(0, 0);
}

}  // namespace
