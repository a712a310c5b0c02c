// kestrix-cli stopped by a signal while it runs: the first SIGINT or SIGTERM ends the run
// at its next safe point with "Test Aborted!" and keeps what finished; a second one ends
// the program at once, its test file removed all the same.
#include <gtest/gtest.h>
#include <signal.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>

#include "cli_process.h"
#include "main/engine/result_file.h"
#include "support/json_checks.h"

namespace {

namespace fs = std::filesystem;
using kxtest::FileBytes;
using kxtest::SplitLines;
using CliStopTest = kxtest::CliProcessTest;

// The child takes SIGINT and SIGTERM as a user's program does, also where the test was
// started with them ignored (a background job of a shell).
void DefaultSignals() {
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Reads the process's standard output until a whole line satisfies `wanted`; what was
// read is kept in *read for the caller. False when the process ended first.
bool WaitForLine(QProcess& process, std::string* read,
                 const std::function<bool(const std::string&)>& wanted) {
    for (;;) {
        *read += process.readAllStandardOutput().toStdString();
        const std::string whole = read->substr(0, read->rfind('\n') + 1);
        for (const std::string& line : SplitLines(whole))
            if (wanted(line)) return true;
        if (process.state() == QProcess::NotRunning) return false;
        process.waitForReadyRead(1000);
    }
}

// The test files of the run with process id `pid` under `dir` (the disk test names them
// "tem<pid>_...").
std::set<std::string> TestFilesOf(qint64 pid, const fs::path& dir) {
    std::set<std::string> files;
    const std::string mine = "tem" + std::to_string(pid) + "_";
    for (const auto& e : fs::directory_iterator(dir))
        if (StartsWith(e.path().filename().string(), mine)) files.insert(e.path().string());
    return files;
}

TEST_F(CliStopTest, TheFirstSignalEndsTheRunAfterTheFinishedTestsWithTestAborted) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const fs::path saved = home_ / "run.BMF";
        const fs::path json = home_ / "run.json";
        auto process = Launch(
            {"--cpu", "--short", "--single", "--save", QString::fromStdString(saved.string()),
             "--json", QString::fromStdString(json.string()), "--store"},
            DefaultSignals);
        ASSERT_TRUE(process->waitForStarted());
        std::string read;
        ASSERT_TRUE(WaitForLine(*process, &read, [](const std::string& line) {
            return StartsWith(line, "test 1.)");
        })) << process->readAllStandardError().toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(process->processId()), signal), 0);
        ASSERT_TRUE(process->waitForFinished(10 * 60 * 1000));
        ASSERT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 128 + signal);
        read += process->readAllStandardOutput().toStdString();
        const std::string err = process->readAllStandardError().toStdString();
        const auto out = SplitLines(read);

        // The report: the finished tests' lines, then the unfinished test's end.
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), "Test Aborted!") << read;
        EXPECT_EQ(std::count(out.begin(), out.end(), "Test Aborted!"), 1) << read;
        const auto first = std::find_if(
            out.begin(), out.end(), [](const std::string& l) { return StartsWith(l, "test "); });
        ASSERT_NE(first, out.end());
        const std::size_t finished = static_cast<std::size_t>(std::count_if(
            first, out.end(), [](const std::string& l) { return StartsWith(l, "test "); }));
        EXPECT_EQ(static_cast<std::size_t>(out.end() - 1 - first), finished)
            << "only the finished tests' lines come before the end:\n"
            << read;
        EXPECT_EQ(std::find_if(out.begin(), out.end(),
                               [](const std::string& l) { return StartsWith(l, "OVERALL"); }),
                  out.end())
            << read;

        // What finished is saved as it was printed, and written as JSON marked stopped.
        EXPECT_EQ(FileBytes(saved), kx::ResultFileContents(out));
        const std::string text = FileBytes(json);
        const auto valid = kxtest::ValidatesAgainstSchema(text, KESTRIX_RESULTS_SCHEMA);
        EXPECT_TRUE(valid.ok) << valid.output;
        const QJsonObject run =
            QJsonDocument::fromJson(QByteArray::fromStdString(text))["runs"][0].toObject();
        const QJsonObject status = run["status"].toObject();
        EXPECT_TRUE(status["stopped"].toBool());
        EXPECT_FALSE(status["finished"].toBool());
        EXPECT_TRUE(status["test_aborted"].toBool());
        const QJsonObject cpu = run["cpu"].toObject();
        EXPECT_TRUE(cpu["overall"].isNull());
        std::set<int> lines;
        for (const QJsonValue& test : cpu["tests"].toArray())
            lines.insert(test.toObject()["line"].toInt());
        EXPECT_EQ(lines.size(), finished) << text;

        // A stopped run is not kept among the whole runs of the results database.
        EXPECT_NE(err.find("the run was stopped and was not stored"), std::string::npos) << err;
        const kxtest::CliResult history = Start({"--history"});
        const std::regex stored_run(R"(\s*\d+\s.*)");
        EXPECT_EQ(
            std::find_if(history.out.begin(), history.out.end(),
                         [&](const std::string& l) { return std::regex_match(l, stored_run); }),
            history.out.end())
            << history.err;
    }
}

TEST_F(CliStopTest, ASecondSignalWhileStoppingEndsTheProgramAtOnceAndRemovesItsTestFile) {
    const auto drives = kxtest::ListedDrives(Start({"--list-drives"}).out);
    if (drives.empty()) GTEST_SKIP() << "this machine has no fixed drive";
    const fs::path root = drives[0][1];
    auto process = Launch({"--disk", "--short", "--drive", QString::fromStdString(root.string())},
                          DefaultSignals);
    ASSERT_TRUE(process->waitForStarted());
    const qint64 pid = process->processId();
    std::string read;
    ASSERT_TRUE(WaitForLine(*process, &read, [](const std::string& line) {
        return line == "Performing Short Disk Test.";
    })) << process->readAllStandardError().toStdString();
    // The test file exists from the pass's set-up on.
    while (TestFilesOf(pid, root).empty() && TestFilesOf(pid, home_).empty() &&
           process->state() == QProcess::Running)
        process->waitForFinished(10);
    ASSERT_EQ(process->state(), QProcess::Running) << read;
    // Both signals are pending when the program goes on: the first asks for the stop,
    // the second comes while it stops.
    const auto target = static_cast<pid_t>(pid);
    ASSERT_EQ(::kill(target, SIGSTOP), 0);
    ASSERT_EQ(::kill(target, SIGINT), 0);
    ASSERT_EQ(::kill(target, SIGTERM), 0);
    ASSERT_EQ(::kill(target, SIGCONT), 0);
    ASSERT_TRUE(process->waitForFinished(10 * 60 * 1000));
    EXPECT_EQ(process->exitStatus(), QProcess::CrashExit);
    // The two are taken in either order: the one that comes second ends the program.
    EXPECT_TRUE(process->exitCode() == SIGINT || process->exitCode() == SIGTERM)
        << process->exitCode() << ": the second signal ends the program";
    EXPECT_TRUE(TestFilesOf(pid, root).empty());
    EXPECT_TRUE(TestFilesOf(pid, home_).empty());
}

}  // namespace
