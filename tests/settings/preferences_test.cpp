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

}  // namespace
