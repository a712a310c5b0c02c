// kestrix-cli run as a user runs it: a real process, a private settings store, the
// report on standard output and the progress on standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct CliResult {
    int status = -1;
    std::vector<std::string> out;
    std::string err;
};

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

class CliRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::temp_directory_path() / ("kx-cli-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        fs::create_directories(home_ / "config");
    }
    void TearDown() override { fs::remove_all(home_); }

    CliResult Start(const QStringList& args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((home_ / "config").string()));
        env.insert("HOME", QString::fromStdString(home_.string()));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QString::fromStdString(home_.string()));
        process.start(KESTRIX_CLI_PATH, args);
        EXPECT_TRUE(process.waitForFinished(10 * 60 * 1000));
        CliResult run;
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = SplitLines(process.readAllStandardOutput().toStdString());
        run.err = process.readAllStandardError().toStdString();
        return run;
    }

    fs::path home_;
};

TEST_F(CliRunTest, NumericSortReportHasTheShapeOfAReport) {
    fs::path saved = home_ / "report.bmf";
    CliResult run = Start({"--cpu", "--tests", "0", "--short", "--single", "--save",
                     QString::fromStdString(saved.string())});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto& out = run.out;
    ASSERT_EQ(out.size(), 3u + 8u + 7u) << run.err;
    // The detection lines, then the run's own report.
    EXPECT_EQ(out[0], "Kestrix System-Level Benchmark ver. 1 beta 3 (9/95)");
    EXPECT_EQ(out[2].rfind("Detected: ", 0), 0u);
    EXPECT_EQ(out[3], "Kestrix System-Level Benchmark ver. 1 beta 3 (9/95)");
    EXPECT_EQ(out[5], "Computer Manufacturer: ; Model: ");
    EXPECT_EQ(out[6].rfind("Microprocessor:  ", 0), 0u);
    EXPECT_EQ(out[9], "Video Info:");
    EXPECT_EQ(out[11], "Single Threaded Short Test On:");
    EXPECT_EQ(out[12], "");
    EXPECT_TRUE(std::regex_match(out[13], std::regex(R"(test 1\.\) Sorts/Hashes per second:  \d+\.\d;  Score:  \d+)")))
        << out[13];
    EXPECT_EQ(out[14], std::string(61, '*'));
    std::smatch m;
    ASSERT_TRUE(std::regex_match(out[15], m, std::regex(R"(OVERALL SCORE: (\d+) KXMMarks  RidavovIdar:  (\d+)  VERArar:  0)")))
        << out[15];
    EXPECT_EQ(m[1], m[2]);  // one integer test ran: both averages are its score
    EXPECT_TRUE(std::regex_match(out[16], std::regex(R"(This CPU is -?\d+\.\d% (faster|slower) than a Micron P90 PowerStation\.)")))
        << out[16];
    EXPECT_EQ(out[17], std::string(61, '*'));
    EXPECT_NE(run.err.find("Performing Hashing/Sorting algorithms - 0% finished"), std::string::npos) << run.err;

    // The saved file holds the run's text, CR LF after every line.
    std::ifstream in(saved, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    std::string expected;
    for (std::size_t i = 3; i < out.size(); ++i) expected += out[i] + "\r\n";
    EXPECT_EQ(contents.str(), expected);
    // The store is read, never written.
    EXPECT_FALSE(fs::exists(home_ / "config" / "Shareware" / "Kestrix.ini"));
}

TEST_F(CliRunTest, UsageErrorsRunNothing) {
    const QStringList bad[] = {{"--tests", "11"}, {"--bogus"}, {"--short", "--long"}, {"--tests"}};
    for (const QStringList& args : bad) {
        CliResult run = Start(args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find("Usage: kestrix-cli"), std::string::npos);
    }
}

TEST_F(CliRunTest, TestKindsThisBuildLacksAreRefused) {
    for (const char* kind : {"--disk"}) {
        CliResult run = Start({kind});
        EXPECT_EQ(run.status, 2) << kind;
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find("not available"), std::string::npos) << run.err;
    }
}

TEST_F(CliRunTest, HelpAndVersion) {
    CliResult help = Start({"--help"});
    EXPECT_EQ(help.status, 0);
    ASSERT_FALSE(help.out.empty());
    EXPECT_EQ(help.out[0].rfind("Usage: kestrix-cli", 0), 0u);
    CliResult version = Start({"--version"});
    EXPECT_EQ(version.status, 0);
    ASSERT_EQ(version.out.size(), 1u);
    EXPECT_EQ(version.out[0].rfind("kestrix-cli ", 0), 0u);
}

TEST_F(CliRunTest, AReportThatCannotBeSavedEndsWithStatusOne) {
    CliResult run = Start({"--tests", "0", "--short", "--single", "--save",
                     QString::fromStdString((home_ / "no" / "such" / "dir" / "r.bmf").string())});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("the report was not saved"), std::string::npos) << run.err;
    EXPECT_FALSE(run.out.empty());
}

}  // namespace
