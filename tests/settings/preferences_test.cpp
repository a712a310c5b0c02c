#include "main/settings/preferences.h"

#include <gtest/gtest.h>

#include "main/engine/run_mode.h"
#include "platform/settings_store.h"
#include "support/engine_fixture.h"
#include "support/preference_switches.h"
#include "support/store_fixture.h"

namespace {

namespace store = platform::settings;

class PreferencesTest : public kxtest::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        kx::SetPreferences({"old host", "old sender", "old file"});
        kxtest::SetSwitches(7, 7);
    }
    void TearDown() override {
        kxtest::SetSwitches(0, 0);
        StoreTest::TearDown();
    }
};

TEST_F(PreferencesTest, CodesNameTheMissingValues) {
    EXPECT_EQ(kx::GetRegEntry(), 1);
    EXPECT_EQ(kx::CurrentPreferences().SMTPHost, "old host");

    ASSERT_TRUE(store::WriteString("Configuration", "Manufacturer", "x"));
    EXPECT_EQ(kx::GetRegEntry(), 2);

    ASSERT_TRUE(store::WriteString("", "SMTP server", "smtp.example.org"));
    EXPECT_EQ(kx::GetRegEntry(), 3);
    EXPECT_EQ(kx::CurrentPreferences().SMTPHost, "smtp.example.org");
    EXPECT_EQ(kxtest::MultiThreadSwitch(), 7);

    ASSERT_TRUE(store::WriteString("", "Sender", "me@example.org"));
    EXPECT_EQ(kx::GetRegEntry(), 6);  // the last one noted of 4, 5 and 6
    EXPECT_EQ(kxtest::MultiThreadSwitch(), 7);
    EXPECT_EQ(kxtest::LongTestSwitch(), 7);

    ASSERT_TRUE(store::WriteString("", "Signiature File", "/home/me/sig.txt"));
    EXPECT_EQ(kx::GetRegEntry(), 5);
    ASSERT_TRUE(store::WriteNumber("", "LongTestValue", 1));
    EXPECT_EQ(kx::GetRegEntry(), 4);
    EXPECT_EQ(kxtest::LongTestSwitch(), 1);
    ASSERT_TRUE(store::WriteNumber("", "YesNoValue", 0));
    EXPECT_EQ(kx::GetRegEntry(), 0);
    EXPECT_EQ(kxtest::MultiThreadSwitch(), 0);
    kx::Preferences p = kx::CurrentPreferences();
    EXPECT_EQ(p.Sender, "me@example.org");
    EXPECT_EQ(p.endmailfile, "/home/me/sig.txt");
}

TEST_F(PreferencesTest, ASignaturePathOfMoreThan255CharactersCannotBeReadBack) {
    ASSERT_TRUE(store::WriteString("", "SMTP server", "h"));
    ASSERT_TRUE(store::WriteString("", "Sender", "s"));
    ASSERT_TRUE(store::WriteNumber("", "YesNoValue", 1));
    ASSERT_TRUE(store::WriteNumber("", "LongTestValue", 0));
    ASSERT_TRUE(store::WriteString("", "Signiature File", std::string(256, 'p')));
    EXPECT_EQ(kx::GetRegEntry(), 6);
    EXPECT_EQ(kx::CurrentPreferences().endmailfile, "old file");
    ASSERT_TRUE(store::WriteString("", "Signiature File", std::string(255, 'p')));
    EXPECT_EQ(kx::GetRegEntry(), 0);
    EXPECT_EQ(kx::CurrentPreferences().endmailfile, std::string(255, 'p'));
}

// A stored switch other than 0 or 1 counts as missing (its code, its variable as it was):
// LongTestValue=2 announced a short video test and sent kxscope a command it ignores,
// YesNoValue=2 left out the mode line and scored single-threaded passes as multi-threaded.
TEST_F(PreferencesTest, ASwitchOtherThanZeroOrOneCountsAsMissing) {
    ASSERT_TRUE(store::WriteString("", "SMTP server", "h"));
    ASSERT_TRUE(store::WriteString("", "Sender", "s"));
    ASSERT_TRUE(store::WriteString("", "Signiature File", "f"));
    struct Case {
        const char* yesno;
        const char* longtest;
        int code;
        int want_yesno;
        int want_longtest;
    } cases[] = {
        {"1", "2", 5, 1, 7},          {"0", "-1", 5, 0, 7}, {"1", "4294967297", 5, 1, 7},
        {"2", "1", 4, 7, 1},          {"-1", "0", 4, 7, 0}, {"99999999999", "1", 4, 7, 1},
        {"4294967297", "0", 4, 7, 0}, {"2", "2", 5, 7, 7},  {"0", "1", 0, 0, 1},
    };
    for (const Case& c : cases) {
        kxtest::SetSwitches(7, 7);
        ASSERT_TRUE(store::WriteString("", "YesNoValue", c.yesno));
        ASSERT_TRUE(store::WriteString("", "LongTestValue", c.longtest));
        EXPECT_EQ(kx::GetRegEntry(), c.code) << c.yesno << " " << c.longtest;
        EXPECT_EQ(kxtest::MultiThreadSwitch(), c.want_yesno) << c.yesno << " " << c.longtest;
        EXPECT_EQ(kxtest::LongTestSwitch(), c.want_longtest) << c.yesno << " " << c.longtest;
    }
}

// The results database's two preferences: the address (empty, the default file, until
// one is stored) and the switch that has the window store its runs (on until stored off).
class ResultsDatabasePreferencesTest : public kxtest::StoreTest {
  protected:
    platform::MessageRecorder messages;
};

TEST_F(ResultsDatabasePreferencesTest, NothingStoredMeansTheDefaultFileAndStoringOn) {
    EXPECT_EQ(kx::ResultsDatabaseAddress(), "");
    EXPECT_TRUE(kx::StoreCompletedRuns());
    // Other preferences stored, these two not.
    ASSERT_TRUE(store::WriteString("", "SMTP server", "h"));
    EXPECT_EQ(kx::ResultsDatabaseAddress(), "");
    EXPECT_TRUE(kx::StoreCompletedRuns());
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(ResultsDatabasePreferencesTest, BothAreStoredUnderTheirNamesAndReadBack) {
    const std::string address = "postgresql://bench@db.example.org:5433/kestrix?sslmode=require";
    ASSERT_TRUE(kx::SetResultsDatabaseAddress(address));
    EXPECT_EQ(kx::ResultsDatabaseAddress(), address);
    EXPECT_EQ(store::ReadString("", "Results Database"), address);
    ASSERT_TRUE(kx::SetStoreCompletedRuns(false));
    EXPECT_FALSE(kx::StoreCompletedRuns());
    EXPECT_EQ(store::ReadNumber("", "Store Completed Runs"), 0);
    ASSERT_TRUE(kx::SetStoreCompletedRuns(true));
    EXPECT_TRUE(kx::StoreCompletedRuns());
    EXPECT_EQ(store::ReadNumber("", "Store Completed Runs"), 1);
    // Back to the default file.
    ASSERT_TRUE(kx::SetResultsDatabaseAddress(""));
    EXPECT_EQ(kx::ResultsDatabaseAddress(), "");
    EXPECT_TRUE(messages.messages().empty());
}

// They live beside the other preferences: writing those keeps these, and these change
// nothing the preferences' reader reports.
TEST_F(ResultsDatabasePreferencesTest, TheyLiveBesideTheOtherPreferences) {
    ASSERT_TRUE(kx::SetResultsDatabaseAddress("/srv/results.sqlite"));
    ASSERT_TRUE(kx::SetStoreCompletedRuns(false));
    kx::SetPreferences({"smtp.example.org", "me@example.org", "/home/me/sig.txt"});
    kxtest::SetSwitches(1, 0);
    ASSERT_EQ(kx::CreateRegEntry(), 0);
    EXPECT_EQ(kx::ResultsDatabaseAddress(), "/srv/results.sqlite");
    EXPECT_FALSE(kx::StoreCompletedRuns());
    EXPECT_EQ(kx::GetRegEntry(), 0);
    EXPECT_EQ(kx::CurrentPreferences().SMTPHost, "smtp.example.org");
    ASSERT_TRUE(kx::SetResultsDatabaseAddress("host=/run/postgresql dbname=kestrix"));
    EXPECT_EQ(kx::GetRegEntry(), 0);
    EXPECT_EQ(kx::CurrentPreferences().Sender, "me@example.org");
    EXPECT_EQ(kxtest::MultiThreadSwitch(), 1);
    kxtest::SetSwitches(0, 0);
}

TEST_F(ResultsDatabasePreferencesTest, ValuesTheFieldsCannotHoldCountAsMissing) {
    // A switch other than 0 or 1 is on, the default.
    for (const char* stored : {"2", "-1", "4294967297"}) {
        ASSERT_TRUE(store::WriteString("", "Store Completed Runs", stored));
        EXPECT_TRUE(kx::StoreCompletedRuns()) << stored;
    }
    ASSERT_TRUE(store::WriteString("", "Store Completed Runs", "0"));
    EXPECT_FALSE(kx::StoreCompletedRuns());
    // An address of 1023 bytes is read; one that does not fit its field is the default.
    const std::string longest = "/" + std::string(1022, 'd');
    ASSERT_TRUE(kx::SetResultsDatabaseAddress(longest));
    EXPECT_EQ(kx::ResultsDatabaseAddress(), longest);
    ASSERT_TRUE(store::WriteString("", "Results Database", longest + "d"));
    EXPECT_EQ(kx::ResultsDatabaseAddress(), "");
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(ResultsDatabasePreferencesTest, WhatCannotBeWrittenIsReported) {
    // An address its field cannot hold is refused rather than stored cut short.
    ASSERT_TRUE(kx::SetResultsDatabaseAddress("/srv/results.sqlite"));
    EXPECT_FALSE(kx::SetResultsDatabaseAddress("/" + std::string(1023, 'd')));
    EXPECT_EQ(kx::ResultsDatabaseAddress(), "/srv/results.sqlite");
    // A folder where the store file would be: no write succeeds.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "Shareware" / "Kestrix.ini");
    EXPECT_FALSE(kx::SetResultsDatabaseAddress("/srv/other.sqlite"));
    EXPECT_FALSE(kx::SetStoreCompletedRuns(false));
    const platform::Message database{"Error in setting the results database value in the registry",
                                     "Registry Exception", platform::MessageIcon::Warning};
    const platform::Message switch_box{
        "Error in setting the store completed runs value in the registry", "Registry Exception",
        platform::MessageIcon::Warning};
    kxtest::ExpectMessages(messages, {database, database, switch_box});
}

}  // namespace
