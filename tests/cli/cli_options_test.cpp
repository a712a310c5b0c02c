/*
 * Calls the command-line parser directly, without starting a process, and checks what it makes of
 * whole argument lists. A list that is accepted gives an empty error and filled options; a refused
 * one gives a non-empty error, so the tests look at the error before they trust the options.
 * Accepted lines, refused lines, GNU spellings and the exact wording of errors are kept in
 * separate tables, and a new rule usually needs a row in more than one of them. The last tests
 * cover the number reader and the usage and manual texts. The tests share no state and can run in
 * any order.
 */
#include "main/cli/cli_options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "main/cli/help_text.h"
#include "main/cli/number_argument.h"

namespace {

using kx::cli::ParseArguments;

TEST(CliOptions, ValidCommandLines) {
    // No arguments at all is a valid command line and means the CPU tests. The same default
    // explains why --tests is accepted without --cpu, and why --drive alone is refused further
    // down. The test list stays unset here, which is different from a list with no test chosen.
    auto r = ParseArguments({});
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(r.options.kind, kx::RunKind::CpuTests);
    EXPECT_FALSE(r.options.longtest);
    EXPECT_FALSE(r.options.multithread);
    EXPECT_FALSE(r.options.tests);

    // The indexes are deliberately out of order, and --drive is given twice because it adds to a
    // list, where a second --save would be an error.
    r = ParseArguments({"--all", "--long", "--multi", "--tests", "10,0,5", "--drive", "/",
                        "--drive", "/home", "--save", "out.bmf"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.kind, kx::RunKind::AllTests);
    EXPECT_EQ(r.options.longtest, 1);
    EXPECT_EQ(r.options.multithread, 1);
    // The list becomes one flag for each index from 0 to 10, so the order typed is lost: "10,0,5"
    // sets the same three flags as "0,5,10" would.
    std::array<bool, 11> want{};
    want[0] = want[5] = want[10] = true;
    EXPECT_EQ(r.options.tests, want);
    // Drives, unlike test indexes, keep the order in which they were given.
    EXPECT_EQ(r.options.drives, (std::vector<std::string>{"/", "/home"}));
    EXPECT_EQ(r.options.save, "out.bmf");

    using kx::RunKind;
    const std::pair<std::vector<std::string>, RunKind> kinds[] = {
        {{"--cpu"}, RunKind::CpuTests},
        {{"--disk"}, RunKind::DiskTests},
        {{"--video"}, RunKind::VideoTests},
        {{"--all"}, RunKind::AllTests}};
    for (const auto& [args, kind] : kinds) EXPECT_EQ(ParseArguments(args).options.kind, kind);
    // --short and --single store 0 where --long and --multi store 1.
    EXPECT_EQ(ParseArguments({"--short", "--single"}).options.longtest, 0);
    EXPECT_EQ(ParseArguments({"--short", "--single"}).options.multithread, 0);
    EXPECT_TRUE(ParseArguments({"--help"}).options.help);
    EXPECT_TRUE(ParseArguments({"--version"}).options.version);
    EXPECT_TRUE(ParseArguments({"--list-drives"}).options.list_drives);
    EXPECT_FALSE(ParseArguments({"--disk"}).options.list_drives);
    // --drive needs a kind that includes the disk test: it passes here with --disk and above with
    // --all, while the table of bad lines has it refused with --cpu.
    r = ParseArguments({"--disk", "--drive", "/data"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.drives, std::vector<std::string>{"/data"});
    r = ParseArguments(
        {"--cpu", "--mail", "a@x.org, b@x.org", "--cc", "c@x.org", "--subject", "Kestrix scores"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    // The addresses stay one string, comma and space included; the parser does not split them.
    EXPECT_EQ(*r.options.mail_to, "a@x.org, b@x.org");
    EXPECT_EQ(r.options.mail_cc, "c@x.org");
    EXPECT_EQ(r.options.mail_subject, "Kestrix scores");
    EXPECT_FALSE(ParseArguments({"--cpu"}).options.mail_to);

    // A "-" is stored as it stands. The parser gives it no path of its own;
    // DocumentTakesStandardOutput is what later reads it as standard output. The last row shows
    // that --json and --save may be given together.
    const std::pair<std::vector<std::string>, std::string> json[] = {
        {{"--json", "out.json"}, "out.json"},
        {{"--json", "-"}, "-"},
        {{"--disk", "--json", "d.json", "--save", "d.bmf"}, "d.json"}};
    for (const auto& [args, path] : json) {
        r = ParseArguments(args);
        ASSERT_TRUE(r.error.empty()) << path << ": " << r.error;
        EXPECT_EQ(r.options.json, path);
    }
    // Without --json the option is unset, so it cannot be mistaken for a file name or for "-".
    EXPECT_FALSE(ParseArguments({"--cpu"}).options.json);

    EXPECT_EQ(ParseArguments({}).options.repeat, 1);
    // Counts are decimal even with a leading zero: "010" is 10, not octal 8. The upper end, 1000,
    // is itself allowed; 1001 is among the bad lines.
    const std::pair<std::string, int> counts[] = {{"1", 1}, {"3", 3}, {"010", 10}, {"1000", 1000}};
    for (const auto& [text, count] : counts) {
        r = ParseArguments({"--video", "--repeat", text});
        ASSERT_TRUE(r.error.empty()) << text << ": " << r.error;
        EXPECT_EQ(r.options.repeat, count) << text;
    }
}

// Two groups of options meet here: --store adds to a test run, while --history, --show and
// --compare read stored runs and make IsQuery true. The two groups cannot be mixed, as the table
// of bad lines shows.
TEST(CliOptions, TheResultsDatabasesOptions) {
    auto r = ParseArguments({"--tests", "7", "--short", "--store"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.options.store);
    // An unset database means that no address was given, which is not the same as the empty
    // address tested below.
    EXPECT_FALSE(r.options.database);
    EXPECT_FALSE(kx::cli::IsQuery(r.options));
    r = ParseArguments(
        {"--store", "--database", "postgresql://db.example.org/kestrix", "--repeat", "3"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.database, "postgresql://db.example.org/kestrix");
    EXPECT_EQ(r.options.repeat, 3);
    // An empty address is the default file.
    r = ParseArguments({"--store", "--database", ""});
    ASSERT_TRUE(r.error.empty()) << r.error;
    // The option is set and holds an empty string. An unset one would not compare equal to "", so
    // this line fails if the parser drops empty values.
    EXPECT_EQ(r.options.database, "");
    EXPECT_FALSE(ParseArguments({}).options.store);

    r = ParseArguments({"--history"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.options.history);
    EXPECT_TRUE(kx::cli::IsQuery(r.options));
    // Without --host and --limit both stay unset, so a query can tell that no filter was asked
    // for.
    EXPECT_FALSE(r.options.host);
    EXPECT_FALSE(r.options.limit);
    r = ParseArguments({"--history", "--host", "bench 7", "--limit", "20", "--database", "r.sqlite",
                        "--json", "-"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.host, "bench 7");
    EXPECT_EQ(r.options.limit, 20);
    EXPECT_EQ(r.options.database, "r.sqlite");
    EXPECT_EQ(r.options.json, "-");
    r = ParseArguments({"--history", "--html", "page.html", "--json", "-"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.html, "page.html");
    // One document going to "-" is enough: the page goes to a file here, but the JSON does not.
    // The next two cases give true for the page on "-" and false for a page in a file with no
    // JSON. Both on "-" is refused as a usage error, since two documents would share one stream.
    EXPECT_TRUE(kx::cli::DocumentTakesStandardOutput(r.options));
    r = ParseArguments({"--history", "--html", "-", "--host", "a", "--limit", "3"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(kx::cli::DocumentTakesStandardOutput(r.options));
    EXPECT_FALSE(kx::cli::DocumentTakesStandardOutput(
        ParseArguments({"--history", "--html", "p.html"}).options));

    r = ParseArguments({"--show", "42"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.show, 42);
    EXPECT_TRUE(kx::cli::IsQuery(r.options));
    // Ids need 64 bits. This value is accepted, while the bad lines hold one with a further 9,
    // which is above INT64_MAX and must be refused rather than wrapped.
    EXPECT_EQ(ParseArguments({"--show", "999999999999999999"}).options.show, 999999999999999999);

    r = ParseArguments({"--compare", "3"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.compare_first, 3);
    // The second id is optional, and its absence stays visible to the caller instead of becoming
    // some default id.
    EXPECT_FALSE(r.options.compare_second);
    r = ParseArguments({"--compare", "3", "17", "--json", "c.json"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.compare_first, 3);
    EXPECT_EQ(r.options.compare_second, 17);
    EXPECT_EQ(r.options.json, "c.json");
    // --host goes with --compare only while the second id is left out; "--compare 1 2 --host a" is
    // a usage error.
    r = ParseArguments({"--compare", "3", "--host", "bench-7"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.host, "bench-7");
    EXPECT_TRUE(kx::cli::IsQuery(r.options));
}

TEST(CliOptions, BadCommandLinesAreUsageErrors) {
    // A row is a complete command line that must be refused, whatever the wording. The rows cover
    // unknown words, options repeated or in conflict, values missing or malformed, and options
    // without the one they depend on. Near misses matter most: "0," has an empty last item, "3,3"
    // names a test twice, and "--show 01" is refused although "--repeat 010" is accepted.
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
        {"--history", "--html"},
        {"--history", "--html", ""},
        {"--history", "--html", "a.html", "--html", "b.html"},
        {"--history", "--html", "-", "--json", "-"},
        {"--html", "a.html"},
        {"--cpu", "--html", "a.html"},
        {"--show", "1", "--html", "a.html"},
        {"--compare", "1", "2", "--html", "a.html"},
        {"--list-drives", "--html", "a.html"},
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
        // The joined text serves the failure message alone; an empty argument shows in it as an
        // extra space.
        for (const auto& a : args) joined += a + " ";
        EXPECT_FALSE(r.error.empty()) << joined;
    }
}

// The forms of GNU tools: a value after "=", short -h and -V, "--" before arguments that
// are no options, a free text that looks like an option.
TEST(CliOptions, GnuFormsAreRead) {
    using kx::cli::Options;
    // A row pairs a command line with a predicate on the parsed options. The predicate is a plain
    // function pointer, so its lambda cannot capture anything and must spell out the values it
    // expects.
    const struct {
        std::vector<std::string> args;
        bool (*holds)(const Options&);
    } cases[] = {
        {{"--tests=7"},
         [](const Options& o) { return o.tests && (*o.tests)[7] && o.tests->size() == 11; }},
        {{"--tests=0,3", "--repeat=2", "--short"},
         [](const Options& o) {
             // The list is dereferenced without a test of its own; this relies on the loop below
             // stopping at a refused line.
             return (*o.tests)[0] && (*o.tests)[3] && o.repeat == 2 && o.longtest == 0;
         }},
        {{"-h"}, [](const Options& o) { return o.help && !o.version; }},
        {{"-V"}, [](const Options& o) { return o.version && !o.help; }},
        {{"-hV"}, [](const Options& o) { return o.help && o.version; }},
        {{"--mail", "a@x.org", "--subject", "--not an option"},
         [](const Options& o) {
             // The subject is free text, so the next argument is taken as its value even with
             // leading dashes. Options such as --tests and --json refuse an option name in that
             // place.
             return o.mail_subject == "--not an option" && o.mail_to == "a@x.org";
         }},
        {{"--mail=a@x.org", "--subject=--x", "--cc=--y"},
         [](const Options& o) { return o.mail_subject == "--x" && o.mail_cc == "--y"; }},
        // "--" as the value of --subject, and options after it.
        {{"--subject", "--", "--mail", "a@x.org", "--long"},
         [](const Options& o) {
             // The "--" was used up as the subject and therefore does not end the options: --mail
             // and --long after it are still read.
             return o.mail_subject == "--" && o.mail_to == "a@x.org" && o.longtest == 1;
         }},
        {{"--compare", "3", "--", "17"},
         [](const Options& o) { return o.compare_first == 3 && o.compare_second == 17; }},
        {{"--compare=3", "--json=-", "17"},
         [](const Options& o) {
             // The second id need not stand next to the first. The loose argument 17 is picked up
             // as compare_second even with another option in between.
             return o.compare_first == 3 && o.compare_second == 17 && o.json == "-";
         }},
        {{"--store", "--database="}, [](const Options& o) { return o.store && o.database == ""; }},
        // Bytes that are no text in any locale come back as they were given.
        {{"--save", "r\xff\xfe\x01.bmf"},
         [](const Options& o) { return o.save == "r\xff\xfe\x01.bmf"; }},
        {{"--drive=/", "--disk", "--drive", "-"},
         [](const Options& o) {
             // Both spellings add to one list, and "-" counts as a value. The first --drive stands
             // before --disk, so whether the two fit together cannot be decided until the whole
             // line has been read.
             return o.drives == std::vector<std::string>{"/", "-"};
         }},
    };
    for (const auto& c : cases) {
        const auto r = ParseArguments(c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        // This must be an assertion that ends the test, because a predicate may dereference an
        // option that a refused line never set.
        ASSERT_TRUE(r.error.empty()) << joined << ": " << r.error;
        EXPECT_TRUE(c.holds(r.options)) << joined;
    }
}

// Each usage error names its reason in one line.
TEST(CliOptions, UsageErrorsSayWhy) {
    // These are the parser's bare reasons; the program puts "kestrix-cli: " in front when it
    // prints them. In "-hx" the h is valid, so the error names "-x" and not the whole cluster.
    // Giving --long twice gets the same text as a conflict with --short, whereas --save twice has
    // a text of its own.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--fast"}, "unknown option \"--fast\""},
        {{"-x"}, "unknown option \"-x\""},
        {{"-hx"}, "unknown option \"-x\""},
        {{"--tests=11"}, "test index \"11\" is not one of 0-10"},
        {{"--tests"}, "--tests needs a list of test indexes"},
        {{"--tests", "--short"}, "--tests needs a list of test indexes"},
        {{"--json=--cpu"}, "--json needs a file name, or - for standard output"},
        {{"--save="}, "--save needs a file name"},
        {{"--cpu=1"}, "--cpu takes no value"},
        {{"--", "--cpu"}, "unexpected argument \"--cpu\""},
        {{"cpu"}, "unexpected argument \"cpu\""},
        {{"--compare", "1", "2", "3"}, "unexpected argument \"3\""},
        {{"--compare", "1", "b"},
         "--compare takes the ids of stored runs (whole numbers from 1), not \"b\""},
        {{"--cpu", "--video"}, "only one of --all, --cpu, --disk and --video may be given"},
        {{"--long", "--long"}, "only one of --short and --long may be given"},
        {{"--save=a", "--save=b"}, "--save may be given once"},
        {{"--repeat=1001"}, "--repeat needs a whole number of runs from 1 to 1000, not \"1001\""},
        {{"--show", "01"},
         "--show needs the id of a stored run (a whole number from 1), not \"01\""},
        {{"--subject=x"}, "--cc and --subject go with --mail"},
    };
    // args.front() labels a failure, so a row here needs at least one argument.
    for (const auto& [args, error] : cases)
        EXPECT_EQ(ParseArguments(args).error, error) << args.front();
}

TEST(CliOptions, WholeNumbersWithinTheirRange) {
    using kx::cli::LeadingZeros;
    using kx::cli::ParseWholeNumber;
    // Both ends of the range are included, and std::nullopt means the text is refused. "-3" fails
    // even where the range starts at -5, because signs are not read at all. The long rows guard
    // against overflow: INT64_MAX itself passes and a longer number is refused, yet a long run of
    // zeros before 42 still gives 42, so the length of the text alone must not decide.
    const struct {
        std::string text;
        std::int64_t least, most;
        LeadingZeros zeros;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"0", 0, 10, LeadingZeros::Allowed, 0},
        {"10", 0, 10, LeadingZeros::Allowed, 10},
        {"11", 0, 10, LeadingZeros::Allowed, std::nullopt},
        {"010", 1, 1000, LeadingZeros::Allowed, 10},
        {"010", 1, 1000, LeadingZeros::Refused, std::nullopt},
        {"0", 1, 1000, LeadingZeros::Allowed, std::nullopt},
        {"5", 0, 4, LeadingZeros::Allowed, std::nullopt},
        {"9", 0, 0, LeadingZeros::Allowed, std::nullopt},
        {"", 0, 10, LeadingZeros::Allowed, std::nullopt},
        {"+3", 0, 10, LeadingZeros::Allowed, std::nullopt},
        {"-3", -5, 10, LeadingZeros::Allowed, std::nullopt},
        {" 3", 0, 10, LeadingZeros::Allowed, std::nullopt},
        {"3x", 0, 10, LeadingZeros::Allowed, std::nullopt},
        {"999999999999999999", 1, 999999999999999999, LeadingZeros::Refused, 999999999999999999},
        {"1000000000000000000", 1, 999999999999999999, LeadingZeros::Refused, std::nullopt},
        {"99999999999999999999999", 0, INT64_MAX, LeadingZeros::Allowed, std::nullopt},
        {"9223372036854775807", 0, INT64_MAX, LeadingZeros::Allowed, INT64_MAX},
        {"0000000000000000000000042", 0, 100, LeadingZeros::Allowed, 42},
    };
    // Whole optionals are compared, so a refused text and a valid 0 cannot be confused.
    for (const auto& c : cases)
        EXPECT_EQ(ParseWholeNumber(c.text, c.least, c.most, c.zeros), c.value)
            << c.text << " in " << c.least << ".." << c.most;
}

TEST(CliOptions, UsageNamesEveryOption) {
    const std::string usage = kx::cli::UsageText({});
    // This list is written by hand: a new option is checked here only once it has been added. The
    // last two entries tie the short letters to their long forms.
    for (const char* option :
         {"--all",     "--cpu",     "--disk",     "--video",    "--short",       "--long",
          "--single",  "--multi",   "--tests",    "--drive",    "--list-drives", "--repeat",
          "--save",    "--json",    "--mail",     "--cc",       "--subject",     "--help",
          "--version", "--store",   "--database", "--history",  "--host",        "--limit",
          "--show",    "--compare", "--html",     "-h, --help", "-V, --version"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

// The man page's entries: a head in scdoc markup for each option, with the CPU tests
// named by index where its text asks for them.
TEST(CliOptions, ManualListsEveryOptionWithItsValue) {
    // Two invented names are enough to show that the text is built from the argument rather than
    // from the real test table.
    const std::string list = kx::cli::ManualOptionList({"first", "second"});
    for (const char* head :
         {"*--short*, *--long*\n\t", "*--tests* _LIST_\n\t", "*--compare* _ID_ [_ID2_]\n\t",
          "*-h*, *--help*\n\t", "*-V*, *--version*\n\t", "*--database* _ADDRESS_\n\t",
          "*--html* _FILE_\n\t"})
        EXPECT_NE(list.find(std::string("\n") + head), std::string::npos) << head;
    // --all opens the list and has no line break before it, so it is checked apart from the loop;
    // searching backwards from position 0 can match at the very start alone.
    EXPECT_EQ(list.rfind("*--all*\n\t", 0), 0u);
    // Names are numbered from 0 in the order passed in.
    EXPECT_NE(list.find("The indexes are: 0 first, 1 second (*--help* lists them too)."),
              std::string::npos);
    // The range still reads 0 to 10 with two names given, so it does not follow from the length of
    // the list.
    EXPECT_NE(list.find("indexes (0 to 10) _LIST_"), std::string::npos);
    // An opening brace left in the finished text would mean that a placeholder was not filled in.
    EXPECT_EQ(list.find('{'), std::string::npos) << "a placeholder is left";
}

}  // namespace
