#include "main/cli/cli_options.h"

#include <gtest/gtest.h>

namespace {

using kx::cli::ParseArguments;

TEST(CliOptions, ValidCommandLines) {
    auto r = ParseArguments({});
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(r.options.test_value, 1u);
    EXPECT_FALSE(r.options.longtest);
    EXPECT_FALSE(r.options.multithread);
    EXPECT_FALSE(r.options.tests);

    r = ParseArguments({"--all", "--long", "--multi", "--tests", "10,0,5", "--drive", "/",
                        "--drive", "/home", "--save", "out.bmf"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.test_value, 0u);
    EXPECT_EQ(r.options.longtest, 1);
    EXPECT_EQ(r.options.multithread, 1);
    std::array<bool, 11> want{};
    want[0] = want[5] = want[10] = true;
    EXPECT_EQ(r.options.tests, want);
    EXPECT_EQ(r.options.drives, (std::vector<std::string>{"/", "/home"}));
    EXPECT_EQ(r.options.save, "out.bmf");

    const std::pair<std::vector<std::string>, unsigned> kinds[] = {
        {{"--cpu"}, 1}, {{"--disk"}, 2}, {{"--video"}, 3}, {{"--all"}, 0}};
    for (const auto& [args, kind] : kinds) EXPECT_EQ(ParseArguments(args).options.test_value, kind);
    EXPECT_EQ(ParseArguments({"--short", "--single"}).options.longtest, 0);
    EXPECT_EQ(ParseArguments({"--short", "--single"}).options.multithread, 0);
    EXPECT_TRUE(ParseArguments({"--help"}).options.help);
    EXPECT_TRUE(ParseArguments({"--version"}).options.version);
    EXPECT_TRUE(ParseArguments({"--list-drives"}).options.list_drives);
    EXPECT_FALSE(ParseArguments({"--disk"}).options.list_drives);
    r = ParseArguments({"--disk", "--drive", "/data"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.drives, std::vector<std::string>{"/data"});
    r = ParseArguments(
        {"--cpu", "--mail", "a@x.org, b@x.org", "--cc", "c@x.org", "--subject", "Kestrix scores"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(*r.options.mail_to, "a@x.org, b@x.org");
    EXPECT_EQ(r.options.mail_cc, "c@x.org");
    EXPECT_EQ(r.options.mail_subject, "Kestrix scores");
    EXPECT_FALSE(ParseArguments({"--cpu"}).options.mail_to);

    const std::pair<std::vector<std::string>, std::string> json[] = {
        {{"--json", "out.json"}, "out.json"}, {{"--json", "-"}, "-"}, {{"--disk", "--json", "d.json", "--save", "d.bmf"}, "d.json"}};
    for (const auto& [args, path] : json) {
        r = ParseArguments(args);
        ASSERT_TRUE(r.error.empty()) << path << ": " << r.error;
        EXPECT_EQ(r.options.json, path);
    }
    EXPECT_FALSE(ParseArguments({"--cpu"}).options.json);

    EXPECT_EQ(ParseArguments({}).options.repeat, 1);
    const std::pair<std::string, int> counts[] = {{"1", 1}, {"3", 3}, {"010", 10}, {"1000", 1000}};
    for (const auto& [text, count] : counts) {
        r = ParseArguments({"--video", "--repeat", text});
        ASSERT_TRUE(r.error.empty()) << text << ": " << r.error;
        EXPECT_EQ(r.options.repeat, count) << text;
    }
}

TEST(CliOptions, TheResultsDatabasesOptions) {
    auto r = ParseArguments({"--tests", "7", "--short", "--store"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.options.store);
    EXPECT_FALSE(r.options.database);
    EXPECT_FALSE(kx::cli::IsQuery(r.options));
    r = ParseArguments({"--store", "--database", "postgresql://db.example.org/kestrix", "--repeat", "3"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.database, "postgresql://db.example.org/kestrix");
    EXPECT_EQ(r.options.repeat, 3);
    // An empty address is the default file.
    r = ParseArguments({"--store", "--database", ""});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.database, "");
    EXPECT_FALSE(ParseArguments({}).options.store);

    r = ParseArguments({"--history"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.options.history);
    EXPECT_TRUE(kx::cli::IsQuery(r.options));
    EXPECT_FALSE(r.options.host);
    EXPECT_FALSE(r.options.limit);
    r = ParseArguments({"--history", "--host", "bench 7", "--limit", "20", "--database", "r.sqlite", "--json", "-"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.host, "bench 7");
    EXPECT_EQ(r.options.limit, 20);
    EXPECT_EQ(r.options.database, "r.sqlite");
    EXPECT_EQ(r.options.json, "-");

    r = ParseArguments({"--show", "42"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.show, 42);
    EXPECT_TRUE(kx::cli::IsQuery(r.options));
    EXPECT_EQ(ParseArguments({"--show", "999999999999999999"}).options.show, 999999999999999999);

    r = ParseArguments({"--compare", "3"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.compare_first, 3);
    EXPECT_FALSE(r.options.compare_second);
    r = ParseArguments({"--compare", "3", "17", "--json", "c.json"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.compare_first, 3);
    EXPECT_EQ(r.options.compare_second, 17);
    EXPECT_EQ(r.options.json, "c.json");
    r = ParseArguments({"--compare", "3", "--host", "bench-7"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.host, "bench-7");
    EXPECT_TRUE(kx::cli::IsQuery(r.options));
}

TEST(CliOptions, BadCommandLinesAreUsageErrors) {
    const std::vector<std::vector<std::string>> bad = {
        {"--fast"},
        {"cpu"},
        {"--cpu", "--disk"},
        {"--cpu", "--cpu"},
        {"--short", "--long"},
        {"--single", "--single"},
        {"--tests"},
        {"--tests", "--short"},
        {"--tests", ""},
        {"--tests", "11"},
        {"--tests", "-1"},
        {"--tests", "0,,3"},
        {"--tests", "0,"},
        {"--tests", "3,3"},
        {"--tests", "1x"},
        {"--tests", "+2"},
        {"--tests", "0", "--tests", "1"},
        {"--disk", "--tests", "0"},
        {"--save"},
        {"--save", "a", "--save", "b"},
        {"--drive"},
        {"--drive", "/"},
        {"--cpu", "--drive", "/"},
        {"--list-drives", "--disk"},
        {"--list-drives", "--short"},
        {"--disk", "--drive", "/", "--list-drives"},
        {"--list-drives", "--save", "x.bmf"},
        {"--mail"},
        {"--mail", ""},
        {"--mail", "a@x.org", "--mail", "b@x.org"},
        {"--cc", "b@x.org"},
        {"--subject", "Scores"},
        {"--mail", "a@x.org", "--cc"},
        {"--list-drives", "--mail", "a@x.org"},
        {"--repeat"},
        {"--repeat", "--short"},
        {"--repeat", "0"},
        {"--repeat", "-1"},
        {"--repeat", "+3"},
        {"--repeat", "three"},
        {"--repeat", "3x"},
        {"--repeat", "2.5"},
        {"--repeat", ""},
        {"--repeat", "1001"},
        {"--repeat", "99999999999999999999"},
        {"--repeat", "2", "--repeat", "3"},
        {"--list-drives", "--repeat", "2"},
        {"--json"},
        {"--json", ""},
        {"--json", "--cpu"},
        {"--json", "a.json", "--json", "b.json"},
        {"--list-drives", "--json", "a.json"},
        {"--database", "r.sqlite"},
        {"--cpu", "--database", "r.sqlite"},
        {"--store", "--database"},
        {"--store", "--database", "a", "--database", "b"},
        {"--store", "--list-drives"},
        {"--history", "--list-drives"},
        {"--history", "--cpu"},
        {"--history", "--short"},
        {"--history", "--tests", "7"},
        {"--history", "--store"},
        {"--history", "--save", "x.bmf"},
        {"--history", "--repeat", "2"},
        {"--history", "--mail", "a@x.org"},
        {"--history", "--show", "1"},
        {"--history", "--compare", "1"},
        {"--show", "1", "--compare", "2"},
        {"--history", "--host"},
        {"--history", "--host", ""},
        {"--history", "--host", "a", "--host", "b"},
        {"--host", "a"},
        {"--cpu", "--host", "a"},
        {"--show", "1", "--host", "a"},
        {"--compare", "1", "2", "--host", "a"},
        {"--history", "--limit"},
        {"--history", "--limit", "0"},
        {"--history", "--limit", "-3"},
        {"--history", "--limit", "ten"},
        {"--history", "--limit", "1000000001"},
        {"--history", "--limit", "2", "--limit", "3"},
        {"--limit", "2"},
        {"--show", "1", "--limit", "2"},
        {"--show"},
        {"--show", "0"},
        {"--show", "-1"},
        {"--show", "+1"},
        {"--show", "01"},
        {"--show", "1.5"},
        {"--show", "x"},
        {"--show", "9999999999999999999"},
        {"--show", "1", "--show", "2"},
        {"--show", "1", "--disk"},
        {"--compare"},
        {"--compare", "0"},
        {"--compare", "a"},
        {"--compare", "1", "b"},
        {"--compare", "1", "2", "3"},
        {"--compare", "1", "--compare", "2"},
        {"--compare", "1", "--long"},
    };
    for (const auto& args : bad) {
        auto r = ParseArguments(args);
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_FALSE(r.error.empty()) << joined;
    }
}

TEST(CliOptions, UsageNamesEveryOption) {
    const std::string usage = kx::cli::UsageText({});
    for (const char* option : {"--all", "--cpu", "--disk", "--video", "--short", "--long",
                               "--single", "--multi", "--tests", "--drive", "--list-drives",
                               "--repeat", "--save", "--json", "--mail", "--cc", "--subject", "--help",
                               "--version", "--store", "--database", "--history", "--host", "--limit",
                               "--show", "--compare"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
