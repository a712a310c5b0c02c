#include "platform/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path FreshFolder() {
    fs::path dir =
        fs::temp_directory_path() /
        ("kx-replace-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

}  // namespace

TEST(ReplaceFileContents, ReplacesAnExistingFileAndLeavesNothingElse) {
    fs::path dir = FreshFolder();
    fs::path target = dir / "report.bmf";
    std::ofstream(target) << "old contents";
    std::string error;
    ASSERT_TRUE(platform::ReplaceFileContents(target.string(), "new\r\n", &error)) << error;
    EXPECT_EQ(ReadAll(target), "new\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(ReplaceFileContents, FailureSaysWhyAndKeepsTheOldFile) {
    fs::path dir = FreshFolder();
    std::string error;
    EXPECT_FALSE(platform::ReplaceFileContents((dir / "missing" / "x.bmf").string(), "x", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;

    // A folder in the way of the target cannot be replaced by a file.
    fs::create_directories(dir / "taken.bmf" / "inner");
    error.clear();
    EXPECT_FALSE(platform::ReplaceFileContents((dir / "taken.bmf").string(), "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(dir / "taken.bmf" / "inner"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

namespace {

// The process's file mode mask as /proc tells it, which reading does not change.
unsigned UmaskNow() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
    return 07777;
}

}  // namespace

// A new file gets the user's usual mode, and finding it out leaves the mask alone for
// the other threads: one that reads the mask all along never sees another value.
TEST(ReplaceFileContents, NewFileModeLeavesTheMaskOfOtherThreadsAlone) {
    if (UmaskNow() == 07777) GTEST_SKIP() << "this system does not show the mask in /proc";
    const fs::path dir = FreshFolder();
    const mode_t previous = ::umask(027);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, other_values{0};
    std::thread observer([&] {
        while (!done) {
            if (UmaskNow() != 027) ++other_values;
            ++reads;
        }
    });
    int wrong_modes = 0;
    const fs::path target = dir / "new.bmf";
    // Enough replacements that the observer reads the mask many times during them.
    for (int i = 0; i < 1000 || reads < 1000; ++i) {
        fs::remove(target);
        std::string error;
        ASSERT_TRUE(platform::ReplaceFileContents(target.string(), "x", &error)) << error;
        if ((fs::status(target).permissions() & fs::perms::all) !=
            (fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read))
            ++wrong_modes;
    }
    done = true;
    observer.join();
    ::umask(previous);
    EXPECT_EQ(wrong_modes, 0);
    EXPECT_EQ(other_values, 0) << "of " << reads << " reads";
    fs::remove_all(dir);
}
