#include "main/settings/preferences.h"

#include <gtest/gtest.h>

#include "main/engine/run_mode.h"
#include "platform/settings_store.h"
#include "support/store_fixture.h"

namespace {

namespace store = platform::settings;

class PreferencesTest : public kxtest::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        kx::SetPreferences({"old host", "old sender", "old file"});
        kx::valueyesno = 7;
        kx::valuelongtest = 7;
    }
    void TearDown() override {
        kx::valueyesno = 0;
        kx::valuelongtest = 0;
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
    EXPECT_EQ(kx::valueyesno, 7);

    ASSERT_TRUE(store::WriteString("", "Sender", "me@example.org"));
    EXPECT_EQ(kx::GetRegEntry(), 6);  // the last one noted of 4, 5 and 6
    EXPECT_EQ(kx::valueyesno, 7);
    EXPECT_EQ(kx::valuelongtest, 7);

    ASSERT_TRUE(store::WriteString("", "Signiature File", "/home/me/sig.txt"));
    EXPECT_EQ(kx::GetRegEntry(), 5);
    ASSERT_TRUE(store::WriteNumber("", "LongTestValue", 1));
    EXPECT_EQ(kx::GetRegEntry(), 4);
    EXPECT_EQ(kx::valuelongtest, 1);
    ASSERT_TRUE(store::WriteNumber("", "YesNoValue", 0));
    EXPECT_EQ(kx::GetRegEntry(), 0);
    EXPECT_EQ(kx::valueyesno, 0);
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
        {"1", "2", 5, 1, 7},           {"0", "-1", 5, 0, 7},       {"1", "4294967297", 5, 1, 7},
        {"2", "1", 4, 7, 1},           {"-1", "0", 4, 7, 0},       {"99999999999", "1", 4, 7, 1},
        {"4294967297", "0", 4, 7, 0},  {"2", "2", 5, 7, 7},        {"0", "1", 0, 0, 1},
    };
    for (const Case& c : cases) {
        kx::valueyesno = 7;
        kx::valuelongtest = 7;
        ASSERT_TRUE(store::WriteString("", "YesNoValue", c.yesno));
        ASSERT_TRUE(store::WriteString("", "LongTestValue", c.longtest));
        EXPECT_EQ(kx::GetRegEntry(), c.code) << c.yesno << " " << c.longtest;
        EXPECT_EQ(kx::valueyesno, c.want_yesno) << c.yesno << " " << c.longtest;
        EXPECT_EQ(kx::valuelongtest, c.want_longtest) << c.yesno << " " << c.longtest;
    }
}

}  // namespace
