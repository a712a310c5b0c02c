#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
namespace store = platform::settings;

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kx-store-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        store::UseDirectory(dir_.string());
    }
    void TearDown() override {
        store::UseDirectory("");
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(SettingsStore, ValuesRoundTripInTheirGroups) {
    EXPECT_FALSE(store::GroupExists(""));
    EXPECT_FALSE(store::GroupExists("Configuration"));
    EXPECT_EQ(store::ReadString("", "SMTP server"), std::nullopt);

    ASSERT_TRUE(store::WriteString("", "SMTP server", "mail.example.org"));
    ASSERT_TRUE(store::WriteNumber("", "YesNoValue", 1));
    EXPECT_TRUE(store::GroupExists(""));
    EXPECT_FALSE(store::GroupExists("Configuration"));

    ASSERT_TRUE(store::WriteString("Configuration", "Manufacturer", "Micron; \"P90\" = fast"));
    ASSERT_TRUE(store::WriteNumber("Configuration", "Disk1 Type", -7));
    EXPECT_TRUE(store::GroupExists("Configuration"));
    EXPECT_EQ(store::ReadString("", "SMTP server"), "mail.example.org");
    EXPECT_EQ(store::ReadNumber("", "YesNoValue"), 1);
    EXPECT_EQ(store::ReadString("Configuration", "Manufacturer"), "Micron; \"P90\" = fast");
    EXPECT_EQ(store::ReadNumber("Configuration", "Disk1 Type"), -7);
    EXPECT_EQ(store::ReadString("", "Manufacturer"), std::nullopt);
    EXPECT_EQ(store::StorePath(), (dir_ / "Shareware" / "Kestrix.ini").string());
}

TEST_F(SettingsStore, UnwritableStoreReportsFailure) {
    // A folder where the store file should be makes every write fail.
    fs::create_directories(dir_ / "Shareware" / "Kestrix.ini");
    EXPECT_FALSE(store::WriteString("", "Sender", "me@example.org"));
    EXPECT_FALSE(store::WriteNumber("", "LongTestValue", 1));
}
