#include "platform/file_replace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path FreshFolder() {
    fs::path dir = fs::temp_directory_path() /
                   ("kx-replace-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                    "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
