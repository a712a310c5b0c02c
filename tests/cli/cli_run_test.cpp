// kestrix-cli run as a user runs it: a real process, a private settings store, the
// report on standard output and the progress on standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "cli_process.h"
#include "main/engine/result_file.h"
#include "main/engine/test_table.h"
#include "main/settings/detected_description.h"
#include "platform/settings_store.h"

namespace {

namespace fs = std::filesystem;

using kxtest::CliResult;
using kxtest::FileBytes;
using kxtest::ListedDrives;
using CliRunTest = kxtest::CliProcessTest;

// Every file and folder under `dir`, by path.
std::set<std::string> EntriesUnder(const fs::path& dir) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        entries.insert(entry.path().string());
    return entries;
}

TEST_F(CliRunTest, NumericSortReportHasTheShapeOfAReport) {
    fs::path saved = home_ / "report.bmf";
    CliResult run = Start({"--cpu", "--tests", "0", "--short", "--single", "--save",
                           QString::fromStdString(saved.string())});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto& out = run.out;
    // The header has two lines for each fixed drive, found at start as the GUI does.
    std::size_t drives = 0;
    for (const auto& line : out) drives += line.rfind("Hard Drive Info Physical Disk ", 0) == 0;
    const std::size_t d = 2 * drives;
    ASSERT_EQ(out.size(), 8u + d + 7u) << run.err;
    // Standard output is the report alone; the detection line went to standard error.
    EXPECT_EQ(out[0], "Kestrix System-Level Benchmark ver. 1 beta 3 (9/95)");
    EXPECT_EQ(out[1], "");
    // Nothing is stored: the header describes the machine as the system tells it.
    const kx::MachineDescription system = kx::DetectedMachineDescription();
    ASSERT_FALSE(system.memory.empty());
    ASSERT_FALSE(system.os.empty());
    EXPECT_EQ(out[2], "Computer Manufacturer: " + system.manufacturer + "; Model: " + system.make);
    EXPECT_EQ(out[3].rfind("Microprocessor:  ", 0), 0u);
    EXPECT_TRUE(out[3].ends_with(" running at " + system.speed + " MHz")) << out[3];
    EXPECT_EQ(out[4], "OS Info:  " + system.os);
    EXPECT_EQ(out[5], "Memory/Cache: " + system.memory + " MBs of RAM; " + system.cachesize +
                          " KBs CPU Cache");
    EXPECT_EQ(out[6].rfind("Video Info:", 0), 0u);
    for (std::size_t j = 0; j < drives; ++j)
        EXPECT_EQ(out[7 + 2 * j], "Hard Drive Info Physical Disk " + std::to_string(j) + ": ");
    EXPECT_EQ(out[8 + d], "Single Threaded Short Test On:");
    EXPECT_EQ(out[9 + d], "");
    EXPECT_TRUE(std::regex_match(
        out[10 + d], std::regex(R"(test 1\.\) Sorts/Hashes per second:  \d+\.\d;  Score:  \d+)")))
        << out[10 + d];
    EXPECT_EQ(out[11 + d], std::string(61, '*'));
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        out[12 + d], m,
        std::regex(R"(OVERALL SCORE: (\d+) KXMMarks  RidavovIdar:  (\d+)  VERArar:  0)")))
        << out[12 + d];
    EXPECT_EQ(m[1], m[2]);  // one integer test ran: both averages are its score
    EXPECT_TRUE(std::regex_match(
        out[13 + d],
        std::regex(R"(This CPU is -?\d+\.\d% (faster|slower) than a Micron P90 PowerStation\.)")))
        << out[13 + d];
    EXPECT_EQ(out[14 + d], std::string(61, '*'));
    EXPECT_NE(run.err.find("Performing Hashing/Sorting algorithms - 0% finished"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Detected: "), std::string::npos) << run.err;

    // Standard output carries exactly the lines of the saved file (CR LF after each).
    std::ifstream in(saved, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    std::string expected;
    for (const std::string& line : out) expected += line + "\r\n";
    EXPECT_EQ(contents.str(), expected);
    // The store is read, never written.
    EXPECT_FALSE(fs::exists(home_ / "config" / "Shareware" / "Kestrix.ini"));
}

// The output of a run with --repeat: the reports one after another (each opens with the
// banner), then an empty line and the spread table.
struct RepeatedOutput {
    std::vector<std::vector<std::string>> reports;
    std::vector<std::string> table;
};

RepeatedOutput SplitRepeatedOutput(const std::vector<std::string>& out) {
    RepeatedOutput split;
    std::size_t k = 0;
    for (; k < out.size() && out[k].rfind("Spread over ", 0) != 0; ++k) {
        if (out[k] == "Kestrix System-Level Benchmark ver. 1 beta 3 (9/95)")
            split.reports.emplace_back();
        if (!split.reports.empty()) split.reports.back().push_back(out[k]);
    }
    // The empty line before the table belongs to no report.
    if (k < out.size() && !split.reports.empty() && split.reports.back().back().empty())
        split.reports.back().pop_back();
    split.table.assign(out.begin() + static_cast<std::ptrdiff_t>(k), out.end());
    return split;
}

// The table's row of a figure: median, minimum, maximum, CV; empty when there is none.
std::vector<std::string> SpreadRow(const std::vector<std::string>& table, const std::string& name) {
    const std::regex row("(.+?) +(\\S+) +(\\S+) +(\\S+) +(\\d+\\.\\d\\d)  ([A-Za-z].*)");
    for (const std::string& line : table) {
        std::smatch m;
        if (std::regex_match(line, m, row) && m[1] == name) return {m[2], m[3], m[4], m[5], m[6]};
    }
    return {};
}

std::string WithCrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Three runs of the modular arithmetic test in one process: three whole reports, then
// the spread of the three rates the reports state; the saved file is the last report.
TEST_F(CliRunTest, RepeatPrintsEveryReportThenTheSpreadOfTheirRates) {
    const fs::path saved = home_ / "repeat.bmf";
    CliResult run = Start({"--tests", "7", "--short", "--single", "--repeat", "3", "--save",
                           QString::fromStdString(saved.string())});
    ASSERT_EQ(run.status, 0) << run.err;
    const RepeatedOutput split = SplitRepeatedOutput(run.out);
    ASSERT_EQ(split.reports.size(), 3u) << run.err;
    std::vector<long> rates;
    const std::regex line(R"(test 7\.\) Modulation Iterations per second:  (\d+);  Score:  \d+)");
    for (const auto& report : split.reports) {
        for (const std::string& text : report) {
            std::smatch m;
            if (std::regex_match(text, m, line)) rates.push_back(std::stol(m[1]));
        }
        EXPECT_EQ(report.back(), std::string(61, '*'));
    }
    ASSERT_EQ(rates.size(), 3u);
    std::vector<long> sorted = rates;
    std::sort(sorted.begin(), sorted.end());

    ASSERT_EQ(split.table.size(), 3u);  // heading, columns, the one test that ran
    EXPECT_EQ(split.table[0], "Spread over 3 runs:");
    const auto row = SpreadRow(split.table, "modular arithmetic");
    ASSERT_EQ(row.size(), 5u) << split.table[2];
    EXPECT_EQ(row[0], std::to_string(sorted[1]));
    EXPECT_EQ(row[1], std::to_string(sorted[0]));
    EXPECT_EQ(row[2], std::to_string(sorted[2]));
    EXPECT_EQ(row[4], "Modulation Iterations per second");
    // The CV is taken over the untruncated rates; the reports' truncated ones are within
    // a unit of them.
    const double mean = (rates[0] + rates[1] + rates[2]) / 3.0;
    double squares = 0.0;
    for (long r : rates) squares += (r - mean) * (r - mean);
    EXPECT_NEAR(std::stod(row[3]), 100.0 * std::sqrt(squares / 2.0) / mean, 0.06) << row[3];

    EXPECT_EQ(FileBytes(saved), WithCrLf(split.reports.back()));
    EXPECT_NE(run.err.find("kestrix-cli: run 3 of 3"), std::string::npos) << run.err;
}

TEST_F(CliRunTest, ARunCountThatIsNoWholeNumberFromOneIsAUsageError) {
    for (const char* count : {"0", "-1", "three", "1001"}) {
        CliResult run = Start({"--tests", "7", "--short", "--repeat", count});
        EXPECT_EQ(run.status, 2) << count;
        EXPECT_TRUE(run.out.empty()) << count;
        EXPECT_NE(
            run.err.find(
                std::string(
                    "kestrix-cli: --repeat needs a whole number of runs from 1 to 1000, not \"") +
                count + "\""),
            std::string::npos)
            << run.err;
    }
}

// The disk test repeated: two reports, and the spread of both passes' throughput.
TEST_F(CliRunTest, RepeatedDiskTestGivesTheSpreadOfEachPass) {
    CliResult run = Start({"--disk", "--short", "--repeat", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    const RepeatedOutput split = SplitRepeatedOutput(run.out);
    ASSERT_EQ(split.reports.size(), 2u) << run.err;
    std::vector<std::vector<double>> rates(2);
    std::string drive;
    const std::regex line(
        R"((Cached|Uncached) I/O performance is: ([0-9.e+]+) Megabytes/sec for drive (.+))");
    for (const auto& report : split.reports)
        for (const std::string& text : report) {
            std::smatch m;
            if (!std::regex_match(text, m, line)) continue;
            rates[m[1] == "Cached" ? 0 : 1].push_back(std::stod(m[2]));
            drive = m[3];
        }
    ASSERT_EQ(rates[0].size(), 2u);
    ASSERT_EQ(rates[1].size(), 2u);
    ASSERT_EQ(split.table.size(), 4u);
    EXPECT_EQ(split.table[0], "Spread over 2 runs:");
    const char* names[2] = {"cached I/O ", "uncached I/O "};
    for (int k = 0; k < 2; ++k) {
        const auto row = SpreadRow(split.table, names[k] + drive);
        ASSERT_EQ(row.size(), 5u) << names[k] << drive;
        EXPECT_EQ(row[4], "Megabytes/sec");
        // The report states two or three significant digits, the table two decimals.
        const double low = std::min(rates[k][0], rates[k][1]),
                     high = std::max(rates[k][0], rates[k][1]);
        EXPECT_NEAR(std::stod(row[1]), low, 0.051 * low + 0.01) << row[1];
        EXPECT_NEAR(std::stod(row[2]), high, 0.051 * high + 0.01) << row[2];
        EXPECT_LE(std::stod(row[1]), std::stod(row[0]));
        EXPECT_LE(std::stod(row[0]), std::stod(row[2]));
    }
}

// A stored description is what the header prints, whatever the system tells.
TEST_F(CliRunTest, AStoredDescriptionWinsOverTheSystems) {
    platform::settings::UseDirectory((home_ / "config").string());
    const std::pair<const char*, const char*> texts[] = {
        {"Manufacturer", "Acme"},  {"Make", "Roadrunner"}, {"Video Adapter", ""},
        {"Processor Speed", "90"}, {"Memory Size", "16"},  {"Physical Disk1", ""},
        {"Physical Disk2", ""},    {"Video Ram", ""},      {"OS Info", "Windows 95"},
        {"CPU Cache Size", "256"}};
    for (const auto& [name, value] : texts)
        platform::settings::WriteString("Configuration", name, value);
    for (const char* name : {"Video Ram Type", "Disk1 Type", "Disk2 Type"})
        platform::settings::WriteNumber("Configuration", name, 0);
    platform::settings::UseDirectory("");
    CliResult run = Start({"--tests", "7", "--short", "--single"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_GE(run.out.size(), 6u);
    EXPECT_EQ(run.out[2], "Computer Manufacturer: Acme; Model: Roadrunner");
    EXPECT_TRUE(run.out[3].ends_with(" running at 90 MHz")) << run.out[3];
    EXPECT_EQ(run.out[4], "OS Info:  Windows 95");
    EXPECT_EQ(run.out[5], "Memory/Cache: 16 MBs of RAM; 256 KBs CPU Cache");
}

// A usage error runs nothing and says only its reason and where to read more.
TEST_F(CliRunTest, UsageErrorsRunNothing) {
    const std::pair<QStringList, std::string> bad[] = {
        {{"--tests", "11"}, "test index \"11\" is not one of 0-10"},
        {{"--tests=11"}, "test index \"11\" is not one of 0-10"},
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"-x"}, "unknown option \"-x\""},
        {{"--short", "--long"}, "only one of --short and --long may be given"},
        {{"--tests"}, "--tests needs a list of test indexes"},
        {{"--cpu=yes"}, "--cpu takes no value"},
        {{"--", "--cpu"}, "unexpected argument \"--cpu\""},
        // A line break would add a header line or a command to the mail: refused before
        // the run (a short one, should the check be missing).
        {{"--tests", "0", "--mail", "a@x.org\r\nBcc: b@x.org"}, "--mail may not hold line breaks"},
        {{"--tests", "0", "--mail", "a@x.org", "--cc", "c@x.org\n"},
         "--cc may not hold line breaks"},
        {{"--tests", "0", "--mail", "a@x.org", "--subject", "Scores\rDATA"},
         "--subject may not hold line breaks"},
    };
    for (const auto& [args, reason] : bad) {
        CliResult run = Start(args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.empty());
        EXPECT_EQ(run.err,
                  "kestrix-cli: " + reason + "\nTry 'kestrix-cli --help' for more information.\n");
    }
}

// The forms of GNU tools on the real program: the value after "=", -h and -V, "--".
TEST_F(CliRunTest, GnuFormsRunAsTheirLongForms) {
    // The same report as the long forms give, but for the figures.
    auto shape = [](const CliResult& run) {
        std::vector<std::string> lines;
        for (const std::string& line : run.out)
            lines.push_back(std::regex_replace(line, std::regex(R"(\d+)"), "#"));
        return lines;
    };
    CliResult gnu = Start({"--tests=7", "--short", "--single", "--"});
    ASSERT_EQ(gnu.status, 0) << gnu.err;
    CliResult plain = Start({"--tests", "7", "--short", "--single"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(shape(gnu), shape(plain));
    EXPECT_NE(std::find_if(gnu.out.begin(), gnu.out.end(),
                           [](const std::string& l) {
                               return l.rfind("test 7.) Modulation Iterations per second:", 0) == 0;
                           }),
              gnu.out.end());
    EXPECT_EQ(Start({"-h"}).out, Start({"--help"}).out);
    CliResult version = Start({"-V"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, Start({"--version"}).out);
    ASSERT_EQ(version.out.size(), 1u);
}

// The fixed drives as --list-drives prints them: position, root path, filesystem, free bytes.
TEST_F(CliRunTest, ListDrivesPrintsOneLinePerFixedDrive) {
    CliResult run = Start({"--list-drives"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto drives = ListedDrives(run.out);
    for (std::size_t k = 0; k < drives.size(); ++k) {
        EXPECT_EQ(drives[k][0], std::to_string(k));
        EXPECT_EQ(drives[k][1].front(), '/') << drives[k][1];
        if (k == 0) {
            EXPECT_TRUE(fs::is_directory(drives[k][1])) << drives[k][1];
        }
        if (k > 0) {
            EXPECT_LT(drives[k - 1][1], drives[k][1]);
        }
    }
    CliResult mixed = Start({"--list-drives", "--disk"});
    EXPECT_EQ(mixed.status, 2);
}

TEST_F(CliRunTest, DiskRunOnTheFirstFixedDriveReportsBothPassesAndLeavesNothing) {
    const auto drives = ListedDrives(Start({"--list-drives"}).out);
    if (drives.empty()) GTEST_SKIP() << "this machine has no fixed drive";
    const std::string root = drives[0][1];
    for (const QStringList& args :
         {QStringList{"--disk", "--short"},
          QStringList{"--disk", "--short", "--drive", QString::fromStdString(root)}}) {
        CliResult run = Start(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto& out = run.out;
        // The header lists every fixed drive, then the drive's report follows.
        // (Other tests may mount drives meanwhile: the count is not compared.)
        std::size_t disks = 0;
        for (const auto& line : out) disks += line.rfind("Hard Drive Info Physical Disk ", 0) == 0;
        EXPECT_GE(disks, 1u);
        auto heading = std::find(out.begin(), out.end(), "Performing Short Disk Test.");
        ASSERT_NE(heading, out.end()) << run.err;
        std::vector<std::string> report(heading - 1, out.end());
        ASSERT_GE(report.size(), 10u);
        EXPECT_EQ(report[0], "");
        EXPECT_TRUE(std::regex_match(
            report[2],
            std::regex("Cached I/O performance is: [0-9.e+]+ Megabytes/sec for drive " + root)))
            << report[2];
        std::size_t k =
            report[3].rfind("Drive ", 0) == 0 ? 4 : 3;  // a filesystem without O_DIRECT says so
        EXPECT_TRUE(std::regex_match(
            report[k],
            std::regex("Uncached I/O performance is: [0-9.e+]+ Megabytes/sec for drive " + root)))
            << report[k];
        ASSERT_EQ(report.size(), k + 7);
        EXPECT_EQ(report[k + 2], std::string(69, '*'));
        EXPECT_TRUE(
            std::regex_match(report[k + 4], std::regex(R"(Total Disk Score:  \d+ DizaVidur)")))
            << report[k + 4];
        EXPECT_EQ(report[k + 6], std::string(70, '*'));
        EXPECT_NE(run.err.find("Testing Drive " + root + " ..."), std::string::npos) << run.err;

        // No test file of this run is left, neither in the root nor in the home directory
        // (other tests' runs may have theirs there meanwhile: only this process's count).
        const std::string mine = "tem" + std::to_string(run.pid) + "_";
        for (const fs::path& dir : {fs::path(root), home_})
            for (const auto& e : fs::directory_iterator(dir))
                EXPECT_NE(e.path().filename().string().rfind(mine, 0), 0u) << e.path();
    }
}

TEST_F(CliRunTest, TwoRunsAtOnceOnOneDriveBothMeasureAndNeitherTouchesTheOthersFile) {
    const auto drives = ListedDrives(Start({"--list-drives"}).out);
    if (drives.empty()) GTEST_SKIP() << "this machine has no fixed drive";
    const QString root = QString::fromStdString(drives[0][1]);
    // Each run looks for test files left by ended runs before it makes its own, while the
    // other's file exists: a file whose run still goes is never taken for a leftover.
    for (int round = 0; round < 3; ++round) {
        auto first = Launch({"--disk", "--short", "--drive", root});
        auto second = Launch({"--disk", "--short", "--drive", root});
        for (CliResult run : {Finish(std::move(first)), Finish(std::move(second))}) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err.find("Removed "), std::string::npos) << run.err;
            EXPECT_NE(std::find_if(run.out.begin(), run.out.end(),
                                   [](const std::string& l) {
                                       return l.rfind("Uncached I/O performance is: ", 0) == 0;
                                   }),
                      run.out.end())
                << run.err;
            const std::string mine = "tem" + std::to_string(run.pid) + "_";
            for (const auto& e : fs::directory_iterator(root.toStdString()))
                EXPECT_NE(e.path().filename().string().rfind(mine, 0), 0u) << e.path();
        }
    }
}

TEST_F(CliRunTest, ADrivePathOnNoFixedDriveIsAUsageError) {
    const fs::path missing = home_ / "no" / "such" / "dir";
    const struct {
        std::string path;
        std::string said;
    } cases[] = {
        {"/proc/self", "no fixed drive holds this path"},
        {missing.string(), "--drive " + missing.string() + ": no such file or directory"},
    };
    for (const auto& c : cases) {
        CliResult run = Start({"--disk", "--drive", QString::fromStdString(c.path)});
        EXPECT_EQ(run.status, 2) << c.path;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        // Nothing ran, and nothing went to standard output.
        EXPECT_TRUE(run.out.empty()) << run.out.front();
    }
}

TEST_F(CliRunTest, HelpAndVersion) {
    CliResult help = Start({"--help"});
    EXPECT_EQ(help.status, 0);
    ASSERT_FALSE(help.out.empty());
    EXPECT_EQ(help.out[0].rfind("Usage: kestrix-cli", 0), 0u);
    // The eleven CPU tests by index, named as the engine's test table names them.
    std::vector<std::string> listed;
    bool in_list = false;
    for (const std::string& line : help.out) {
        if (line.find("the CPU tests:") != std::string::npos) {
            in_list = true;
            continue;
        }
        if (!in_list) continue;
        if (line.find("  --") == 0) break;
        std::stringstream items(line);
        std::string item;
        while (std::getline(items, item, ','))
            listed.push_back(item.substr(item.find_first_not_of(' ')));
    }
    std::vector<std::string> expected;
    for (int k = 0; k < kx::kNumTests; ++k)
        expected.push_back(std::to_string(k) + " " + kx::kCpuTests[k].name);
    EXPECT_EQ(listed, expected);
    CliResult version = Start({"--version"});
    EXPECT_EQ(version.status, 0);
    ASSERT_EQ(version.out.size(), 1u);
    EXPECT_EQ(version.out[0].rfind("kestrix-cli ", 0), 0u);
}

// A --save target that cannot be written is told before the run: nothing runs, nothing
// is created, the status is 1 (a --json target: CliJsonTest).
TEST_F(CliRunTest, AnOutputFileThatCannotBeWrittenIsToldBeforeTheRun) {
    const fs::path missing = home_ / "no" / "such" / "dir";
    fs::create_directories(home_ / "folder");
    const auto Q = [](const fs::path& p) { return QString::fromStdString(p.string()); };
    struct Case {
        QStringList args;
        std::string message;
    } cases[] = {
        {{"--save", Q(missing / "r.bmf")},
         "kestrix-cli: the report cannot be saved: cannot create a file in " + missing.string() +
             ": No such file or directory"},
        {{"--save", Q(home_ / "folder")},
         "kestrix-cli: the report cannot be saved: cannot replace " + (home_ / "folder").string() +
             ": Is a directory"},
    };
    for (const Case& c : cases) {
        const auto before = EntriesUnder(home_);
        CliResult run = Start(QStringList{"--tests", "7", "--short", "--single"} + c.args);
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_EQ(run.err, c.message + "\n");
        EXPECT_TRUE(run.out.empty()) << "no run: " << run.out.size() << " lines";
        EXPECT_EQ(EntriesUnder(home_), before) << c.message;
    }
}

// A writable target is written at the end, and the check before the run leaves nothing.
TEST_F(CliRunTest, TheCheckOfTheOutputFilesLeavesOnlyTheFilesWritten) {
    const fs::path out = home_ / "out";
    fs::create_directories(out);
    CliResult run = Start({"--tests", "7", "--short", "--single", "--save",
                           QString::fromStdString((out / "r.bmf").string()), "--json",
                           QString::fromStdString((out / "r.json").string())});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(EntriesUnder(out),
              (std::set<std::string>{(out / "r.bmf").string(), (out / "r.json").string()}));
    EXPECT_EQ(kxtest::FileBytes(out / "r.bmf"), kx::ResultFileContents(run.out));
}

// Standard output that cannot take the report (a full disk) is no success.
TEST_F(CliRunTest, StandardOutputThatCannotBeWrittenEndsWithStatusOne) {
    for (const QStringList& args :
         {QStringList{"--tests", "7", "--short", "--single"}, QStringList{"--version"}}) {
        auto process = std::make_unique<QProcess>();
        process->setStandardOutputFile("/dev/full");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((home_ / "config").string()));
        env.insert("HOME", QString::fromStdString(home_.string()));
        process->setProcessEnvironment(env);
        process->start(KESTRIX_CLI_PATH, args);
        ASSERT_TRUE(process->waitForFinished(10 * 60 * 1000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 1) << args.join(' ').toStdString();
        const std::string err = process->readAllStandardError().toStdString();
        EXPECT_NE(
            err.find(
                "kestrix-cli: standard output could not be written: No space left on device\n"),
            std::string::npos)
            << err;
    }
}

// The store's file as a user may have it, in the private configuration folder.
void WriteStore(const fs::path& config, const std::string& bytes) {
    fs::create_directories(config / "Shareware");
    std::ofstream(config / "Shareware" / "Kestrix.ini", std::ios::binary) << bytes;
}

// A value in the form of a serialised picture is never decoded: it needs a GUI
// application, and the CLI, which has none, ended with SIGABRT on every run.
TEST_F(CliRunTest, ASerialisedPictureInTheStoreIsNotDecoded) {
    WriteStore(home_ / "config",
               std::string("[General]\nYesNoValue=@Variant(\\0\\0\\0\\x41\\0)\n", 44));
    CliResult run = Start({"--tests", "0", "--short", "--single"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("QPixmap"), std::string::npos) << run.err;
    EXPECT_FALSE(run.out.empty());
}

// Stored switches of 2 count as missing: the run is a short one with the machine's
// default threading, and says so in its mode line (which a 2 left out).
TEST_F(CliRunTest, StoredSwitchesOutsideZeroAndOneCountAsMissing) {
    WriteStore(home_ / "config",
               "[General]\nSMTP%20server=h\nSender=s\nSigniature%20File=f\n"
               "YesNoValue=2\nLongTestValue=2\n");
    CliResult run = Start({"--tests", "7"});  // not a sort: a fast machine ends those with a box
    ASSERT_EQ(run.status, 0) << run.err;
    const bool multi = std::any_of(run.out.begin(), run.out.end(), [](const std::string& line) {
        return line == "Multi-Threaded Short Test On:";
    });
    const bool single = std::any_of(run.out.begin(), run.out.end(), [](const std::string& line) {
        return line == "Single Threaded Short Test On:";
    });
    EXPECT_TRUE(multi != single) << run.err;
}

}  // namespace
