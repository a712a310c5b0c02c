#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QSettings>
#include <QString>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/settings_text.h"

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

// The store's file as it lies on disk, written directly.
void WriteStoreFile(const fs::path& dir, const std::string& bytes) {
    fs::create_directories(dir / "Shareware");
    std::ofstream(dir / "Shareware" / "Kestrix.ini", std::ios::binary) << bytes;
}

// Values in the form of serialised objects are never decoded: the 44 bytes below made
// the INI reader build a picture, which needs a GUI application and ended kestrix-cli
// (the CLI tests run it); a value of a type the program does not know was lost at the
// next write. Each reads as a value that is missing, the values around it stay, and a
// write keeps them as they stand.
TEST_F(SettingsStore, SerialisedObjectsAreNeverDecoded) {
    const std::string picture("[General]\nYesNoValue=@Variant(\\0\\0\\0\\x41\\0)\n", 44);
    ASSERT_EQ(picture.size(), 44u);
    WriteStoreFile(dir_, picture);
    EXPECT_TRUE(store::GroupExists(""));
    EXPECT_EQ(store::ReadNumber("", "YesNoValue"), std::nullopt);
    EXPECT_EQ(store::ReadString("", "YesNoValue"), std::nullopt);

    const std::string objects =
        "[General]\n"
        "SMTP%20server=mail.example.org\n"
        "YesNoValue=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x10QList<int>\\0\\x7f\\xff\\xff\\xff)\n"
        "Sender=@ByteArray(me@example.org)\n"
        "LongTestValue=1\n"
        "[Configuration]\n"
        "Manufacturer=@Rect(0 0 10 10)\n"
        "Make=@Variant(x\n";  // no closing bracket: this is just text
    WriteStoreFile(dir_, objects);
    EXPECT_EQ(store::ReadString("", "SMTP server"), "mail.example.org");
    EXPECT_EQ(store::ReadNumber("", "YesNoValue"), std::nullopt);
    EXPECT_EQ(store::ReadString("", "Sender"), std::nullopt);
    EXPECT_EQ(store::ReadNumber("", "LongTestValue"), 1);
    EXPECT_EQ(store::ReadString("Configuration", "Manufacturer"), std::nullopt);
    EXPECT_EQ(store::ReadString("Configuration", "Make"), "@Variant(x");

    // Writing another value keeps the unreadable ones in the file as they were.
    ASSERT_TRUE(store::WriteNumber("", "LongTestValue", 0));
    std::ifstream in(dir_ / "Shareware" / "Kestrix.ini", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(
        text.find(
            "YesNoValue=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x10QList<int>\\0\\x7f\\xff\\xff\\xff)\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("Manufacturer=@Rect(0 0 10 10)\n"), std::string::npos) << text;
    EXPECT_EQ(store::ReadNumber("", "LongTestValue"), 0);
}

// The file stays the one Qt's own INI format reads and writes: what either writes, the
// other reads back as the same texts and numbers.
const std::string kTexts[] = {
    "mail.example.org",
    "",
    "Micron; \"P90\" = fast",
    "  lead and trail ",
    "@at the start",
    "@@two",
    "@Variant(\\0\\0\\0\\x41\\0)",
    "tab\there",
    "line\nfeed\r\n",
    "back\\slash",
    std::string("\x01"
                "1abc"),
    std::string("zero\0"
                "7 after",
                12),
    "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
    "a,b,c",
    "#hash",
    ";semi",
    "quote\"",
    "x=y",
};

TEST_F(SettingsStore, QtIniFilesReadAsTheTextsQtWrote) {
    {
        QSettings qt(QString::fromStdString((dir_ / "Shareware" / "Kestrix.ini").string()),
                     QSettings::IniFormat);
        for (std::size_t i = 0; i < std::size(kTexts); ++i) {
            qt.setValue(QString("Text %1").arg(i),
                        QString::fromUtf8(kTexts[i].data(), kTexts[i].size()));
            qt.setValue(QString("Configuration/Text %1").arg(i),
                        QString::fromUtf8(kTexts[i].data(), kTexts[i].size()));
        }
        qt.setValue("YesNoValue", 1);
        qt.setValue("Configuration/Disk1 Type", -7);
        qt.setValue("Configuration/Largest", 2147483647);
        qt.setValue("Configuration/Least", -2147483647 - 1);
        qt.sync();
        ASSERT_EQ(qt.status(), QSettings::NoError);
    }
    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
        const std::string name = "Text " + std::to_string(i);
        EXPECT_EQ(store::ReadString("", name), kTexts[i]) << i;
        EXPECT_EQ(store::ReadString("Configuration", name), kTexts[i]) << i;
    }
    EXPECT_EQ(store::ReadNumber("", "YesNoValue"), 1);
    EXPECT_EQ(store::ReadNumber("Configuration", "Disk1 Type"), -7);
    EXPECT_EQ(store::ReadNumber("Configuration", "Largest"), 2147483647);
    EXPECT_EQ(store::ReadNumber("Configuration", "Least"), -2147483647 - 1);
}

TEST_F(SettingsStore, FilesWrittenHereReadInQtsIniFormat) {
    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
        ASSERT_TRUE(store::WriteString("", "Text " + std::to_string(i), kTexts[i]));
        ASSERT_TRUE(store::WriteString("Configuration", "Text " + std::to_string(i), kTexts[i]));
    }
    ASSERT_TRUE(store::WriteNumber("", "LongTestValue", 1));
    ASSERT_TRUE(store::WriteNumber("Configuration", "Disk2 Type", -2147483647 - 1));
    QSettings qt(QString::fromStdString(store::StorePath()), QSettings::IniFormat);
    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
        const QString want = QString::fromUtf8(kTexts[i].data(), kTexts[i].size());
        EXPECT_EQ(qt.value(QString("Text %1").arg(i)).toString(), want) << i;
        EXPECT_EQ(qt.value(QString("Configuration/Text %1").arg(i)).toString(), want) << i;
    }
    EXPECT_EQ(qt.value("LongTestValue").toInt(), 1);
    EXPECT_EQ(qt.value("Configuration/Disk2 Type").toLongLong(), -2147483647LL - 1);
}

// Stored numbers are 32-bit: beyond that range a number is missing instead of wrapping
// (4294967297 once read as 1); a text that is no number still reads as 0.
TEST_F(SettingsStore, NumbersBeyondThirtyTwoBitsAreMissing) {
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"5", 5},
        {"-7", -7},
        {"+3", 3},
        {" 12 ", 12},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"4294967297", std::nullopt},
        {"99999999999", std::nullopt},
        {"123456789012345678901234567890", std::nullopt},
        {"abc", 0},
        {"", 0},
        {"1e3", 0},
    };
    for (const auto& [text, want] : cases) {
        WriteStoreFile(dir_, std::string("[General]\nYesNoValue=") + text + "\n");
        EXPECT_EQ(store::ReadNumber("", "YesNoValue"), want) << text;
    }
}

std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(KX_PLATFORM_FIXTURES) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the store writes for the values it read reads back as the same values. The
// fixtures were found by the fuzzer: a key ending in "/", once written as a section of
// that name with an empty key, which reads as nothing; and a serialised value whose line
// ends in a backslash (a continuation to an empty line), once kept with that backslash,
// which then continued the value over the next line written after it.
TEST(SettingsText, TheTextWrittenForWhatWasReadReadsBackAlike) {
    const std::string fixture = ReadFixture("settings_key_ending_in_slash.ini");
    const std::string continued = ReadFixture("settings_value_ending_in_a_continuation.ini");
    ASSERT_FALSE(fixture.empty());
    ASSERT_FALSE(continued.empty());
    const std::string cases[] = {
        fixture,
        continued,
        "a=@Variant(x)\\\r\r\nb=1\n",
        "b=1\na=@Variant(x)\\",
        "[General]\nSMTP%20server=\"a;b\" ; "
        "comment\nx\\y=1\n[%General]\nk=@@v\n[a\\b]\nc=\\x41\\x42\n",
        "top=before any section\n[Configuration]\nMake=@Variant(\\0\\0)\nOS%20Info=\"  spaced  "
        "\"\n",
    };
    for (const std::string& text : cases) {
        const auto values = store::ParseStoreText(text);
        EXPECT_FALSE(values.empty());
        EXPECT_EQ(store::ParseStoreText(store::FormatStoreText(values)), values) << text;
    }
    EXPECT_EQ(store::ParseStoreText(fixture).count("Signiature\x10"
                                                   "Filemho/"),
              1u);
}
