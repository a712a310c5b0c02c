/*
 * Checks the format of saved results: lines are written with a carriage return and line feed each,
 * and reading turns the byte before each line feed into a space. Text therefore changes on a round
 * trip, and the cases pin that down byte for byte.
 */
#include "main/engine/result_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

TEST(ResultFile, EachLineIsFollowedByCarriageReturnAndLineFeed) {
    EXPECT_EQ(kx::ResultFileContents({"a", "bc", ""}), std::string("a\r\nbc\r\n\r\n"));
    EXPECT_EQ(kx::ResultFileContents({}), "");
}

TEST(ResultFile, LoadingReplacesTheByteBeforeEachLineFeedBySpace) {
    // A line counts once its line feed is found, so an unfinished tail is dropped. A feed with
    // nothing before it gives an empty line, and a zero byte ends the text of its line.
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nbc\r\n\r\n", {"a ", "bc ", " "}},
        {"", {}},
        {"no line feed at all", {}},
        {"one\r\nlast without break", {"one "}},
        {"bare\nfeed\n", {"bar ", "fee "}},
        {"\nx\r\n", {"", "x "}},
        {std::string("bin\0ary\x01\xff\r\n", 11), {"bin"}},
    };
    for (const Case& c : cases) EXPECT_EQ(kx::ParseResultFile(c.bytes), c.lines) << c.bytes;
}

TEST(ResultFile, EverySaveAndLoadCycleAddsOneSpacePerLine) {
    auto once = kx::ParseResultFile(kx::ResultFileContents({"a", "bc", ""}));
    EXPECT_EQ(kx::ResultFileContents(once), "a \r\nbc \r\n \r\n");
}

TEST(ResultFile, AHugeSingleLineWithoutLineFeedLoadsAsNothing) {
    std::string bytes(8 * 1024 * 1024, 'x');
    EXPECT_TRUE(kx::ParseResultFile(bytes).empty());
    bytes.back() = '\n';
    auto lines = kx::ParseResultFile(bytes);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), bytes.size() - 1);
}

TEST(ResultFile, SavedFileHoldsExactlyTheBytes) {
    // The process id keeps test processes running at the same time from sharing a file.
    auto path = std::filesystem::temp_directory_path() /
                ("kx-result-" + std::to_string(::getpid()) + ".bmf");
    std::string error;
    ASSERT_TRUE(kx::SaveResultFile(path.string(), {"a", "bc", ""}, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), std::string("a\r\nbc\r\n\r\n"));
    std::filesystem::remove(path);
}

}  // namespace
