// kestrix-cli started as a user starts it, for the tests of its runs: a real process
// with a private settings store, data folder (so the default results database is one of
// its own) and home directory, its standard output split into lines and its standard
// error kept whole.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace kxtest {

namespace fs = std::filesystem;

struct CliResult {
    int status = -1;
    qint64 pid = 0;
    std::vector<std::string> out;
    std::string out_bytes;  // standard output as it came
    std::string err;
};

inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

inline std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// The lines of --list-drives: position, root path, filesystem, free bytes.
inline std::vector<std::vector<std::string>> ListedDrives(const std::vector<std::string>& out) {
    std::vector<std::vector<std::string>> drives;
    const std::regex line(R"((\d+)  (.+)  (\S+)  (\d+|\?))");
    for (const std::string& text : out) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(text, m, line)) << text;
        drives.push_back({m[1], m[2], m[3], m[4]});
    }
    return drives;
}

class CliProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = fs::temp_directory_path() / ("kx-cli-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        fs::create_directories(home_ / "config");
    }
    void TearDown() override { fs::remove_all(home_); }

    CliResult Start(const QStringList& args) { return Finish(Launch(args)); }

    // A process started and not yet waited for (several may run at once); `in_child`, when
    // given, runs in the child before the program starts.
    std::unique_ptr<QProcess> Launch(const QStringList& args,
                                     const std::function<void()>& in_child = {}) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((home_ / "config").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((home_ / "data").string()));
        env.insert("HOME", QString::fromStdString(home_.string()));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(QString::fromStdString(home_.string()));
        if (in_child) process->setChildProcessModifier(in_child);
        process->start(KESTRIX_CLI_PATH, args);
        return process;
    }

    // Waits for a launched process and collects what it wrote.
    static CliResult Finish(std::unique_ptr<QProcess> process) {
        CliResult run;
        if (process->waitForStarted()) run.pid = process->processId();
        EXPECT_TRUE(process->waitForFinished(10 * 60 * 1000));
        run.status = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        run.out_bytes = process->readAllStandardOutput().toStdString();
        run.out = SplitLines(run.out_bytes);
        run.err = process->readAllStandardError().toStdString();
        return run;
    }

    fs::path home_;
};

}  // namespace kxtest
