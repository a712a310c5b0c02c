// kestrix-cli --video as a user runs it: the real CLI starts the real kxscope from its
// own directory and prints the video lines, the total and the comparison.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "support/json_checks.h"
#include "support/report_json.h"

namespace {

namespace fs = std::filesystem;

struct CliResult {
    int status = -1;
    std::vector<std::string> out;
    std::string err;
};

class VideoCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = fs::temp_directory_path() / ("kx-video-cli-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        fs::create_directories(home_ / "config");
        fs::create_directories(home_ / "run");
        fs::permissions(home_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    }
    void TearDown() override { fs::remove_all(home_); }

    CliResult Run(const QStringList& args, bool with_display, const QString& display = {},
                  const std::vector<std::pair<QString, QString>>& extra_env = {}) {
        QProcess process;
        process.setProcessEnvironment(Environment(with_display, display, extra_env));
        process.setWorkingDirectory(QString::fromStdString(home_.string()));
        process.start(KESTRIX_CLI_PATH, args);
        EXPECT_TRUE(process.waitForFinished(5 * 60 * 1000));
        CliResult run;
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        std::stringstream in(process.readAllStandardOutput().toStdString());
        for (std::string line; std::getline(in, line);) run.out.push_back(line);
        run.err = process.readAllStandardError().toStdString();
        return run;
    }

    // The environment of a run: private settings, runtime and home directories.
    QProcessEnvironment Environment(
        bool with_display, const QString& display = {},
        const std::vector<std::pair<QString, QString>>& extra_env = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((home_ / "config").string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((home_ / "run").string()));
        env.insert("HOME", QString::fromStdString(home_.string()));
        env.remove("QT_QPA_PLATFORM");
        if (!with_display) {
            env.remove("DISPLAY");
            env.remove("WAYLAND_DISPLAY");
        }
        if (!display.isEmpty()) {
            env.insert("DISPLAY", display);
            env.remove("WAYLAND_DISPLAY");
        }
        // A null value takes the variable away.
        for (const auto& [name, value] : extra_env) {
            if (value.isNull())
                env.remove(name);
            else
                env.insert(name, value);
        }
        return env;
    }

    fs::path home_;
};

TEST_F(VideoCliTest, ShortVideoTestPrintsTheVideoLinesTotalAndComparison) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "kxscope needs a display";
    CliResult run = Run({"--video", "--short"}, true);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto& out = run.out;
    auto at = std::find(out.begin(), out.end(), "Performing Short Video Test...");
    ASSERT_NE(at, out.end()) << run.err;
    std::size_t i = static_cast<std::size_t>(at - out.begin());
    ASSERT_EQ(out.size(), i + 1 + 1 + 6 + 2 + 4) << run.err;
    EXPECT_EQ(out[i - 1], "");
    EXPECT_EQ(out[i + 1], "");
    const char* patterns[6] = {
        R"(1\.\) Figure Drawing Test:  [1-9]\d* figures drawn per second; Score:  [1-9]\d*)",
        R"(2\.\) Font Scrolling Test:  (?!0\.0 )\d+\.\d screens drawn per second; Score:  [1-9]\d*)",
        R"(3\.\) Line/Arc Drawing Test:  [1-9]\d* lines drawn per second; Score:  [1-9]\d*)",
        R"(4\.\) BMP Drawing Test:  (?!0\.0 )\d+\.\d BMPs drawn per second; Score:  [1-9]\d*)",
        R"(5\.\) Window Invocation Test:  (?!0\.0 )\d+\.\d windows drawn per second; Score:  [1-9]\d*)",
        R"(6\.\) 3-D Rendering Test:  (?!0\.0 )\d+\.\d 3-D renders per second; Score:  [1-9]\d*)",
    };
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(std::regex_match(out[i + 2 + k], std::regex(patterns[k]))) << out[i + 2 + k];
    EXPECT_EQ(out[i + 8], "");
    EXPECT_EQ(out[i + 9], "");
    EXPECT_EQ(out[i + 10], std::string(78, '*'));
    EXPECT_TRUE(std::regex_match(out[i + 11], std::regex(R"(Total Video Score:  \d+ VideoMarks)")))
        << out[i + 11];
    EXPECT_TRUE(std::regex_match(
        out[i + 12],
        std::regex(
            R"(This Video Card is \d+\.\d% (faster|slower) than a Matrox Impression Plus/220 4 MB VRAM)")))
        << out[i + 12];
    EXPECT_EQ(out[i + 13], std::string(78, '*'));
}

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// The one run of a results document, after Python has parsed it and checked it against
// the schema.
QJsonObject OnlyRunOf(const std::string& document) {
    const auto parsed = kxtest::ParsesAsJson(document);
    EXPECT_TRUE(parsed.ok) << parsed.output;
    const auto valid = kxtest::ValidatesAgainstSchema(document, KESTRIX_RESULTS_SCHEMA);
    EXPECT_TRUE(valid.ok) << valid.output;
    const QJsonArray runs =
        QJsonDocument::fromJson(QByteArray::fromStdString(document)).object()["runs"].toArray();
    EXPECT_EQ(runs.size(), 1);
    return runs.isEmpty() ? QJsonObject() : runs[0].toObject();
}

// The results document of a video run: the six tests and the total as the lines state them.
TEST_F(VideoCliTest, TheResultsDocumentHoldsTheVideoLinesAndTotal) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "kxscope needs a display";
    const fs::path json = home_ / "video.json";
    CliResult run =
        Run({"--video", "--short", "--json", QString::fromStdString(json.string())}, true);
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject r = OnlyRunOf(FileBytes(json));
    EXPECT_EQ(kxtest::Joined(kxtest::ReportMismatches(r, run.out)), "");
    EXPECT_EQ(r["mode"]["kind"].toString(), "video");
    EXPECT_TRUE(r["cpu"].isNull());
    EXPECT_TRUE(r["disk"].isNull());
    const QJsonObject video = r["video"].toObject();
    EXPECT_EQ(video["length"].toString(), "short");
    EXPECT_TRUE(video["ended_early"].isNull());
    const QJsonArray tests = video["tests"].toArray();
    ASSERT_EQ(tests.size(), 6);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(tests[k]["test"].toInt(), k + 1);
        const double seconds = tests[k]["duration_s"].toDouble();
        EXPECT_GT(seconds, 0.0) << k;
        EXPECT_EQ(tests[k]["duration_ms"].toInteger(), static_cast<qint64>(seconds * 1000.0 + 1e-6))
            << k;
        EXPECT_GT(tests[k]["timer_resolution_s"].toDouble(), 0.0) << k;
        EXPECT_GT(tests[k]["items"].toInt(), 0) << k;
        // The rate is what was drawn over the precise duration.
        EXPECT_NEAR(tests[k]["rate"].toDouble(), tests[k]["items"].toDouble() / seconds,
                    1e-9 * tests[k]["rate"].toDouble())
            << k;
    }
    EXPECT_TRUE(video["total"].isObject());
    EXPECT_TRUE(r["status"]["finished"].toBool());
}

// Two exchanges with kxscope in one process: two whole video reports, then the spread
// of each video test's rate, whose extremes are the rates the two reports state.
TEST_F(VideoCliTest, RepeatedVideoTestGivesTheSpreadOfEachTestsRate) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "kxscope needs a display";
    CliResult run = Run({"--video", "--short", "--repeat", "2"}, true);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto& out = run.out;
    EXPECT_EQ(std::count(out.begin(), out.end(), "Performing Short Video Test..."), 2) << run.err;
    auto heading = std::find(out.begin(), out.end(), "Spread over 2 runs:");
    ASSERT_NE(heading, out.end()) << run.err;
    ASSERT_EQ(out.end() - heading, 2 + 6);
    const std::regex line(R"((\d)\.\) (.+ Test):  (\d+(?:\.\d)?) (.+ per second); Score:  \d+)");
    std::map<std::string, std::vector<std::string>> rates;  // by row name
    std::map<std::string, std::string> units;
    for (auto it = out.begin(); it != heading; ++it) {
        std::smatch m;
        if (!std::regex_match(*it, m, line)) continue;
        const std::string name = "video " + m[1].str() + ".) " + m[2].str();
        rates[name].push_back(m[3]);
        units[name] = m[4];
    }
    ASSERT_EQ(rates.size(), 6u);
    const std::regex row(R"((video \d\.\) .+ Test) +(\S+) +(\S+) +(\S+) +\d+\.\d\d  (.+))");
    for (auto it = heading + 2; it != out.end(); ++it) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(*it, m, row)) << *it;
        const auto& two = rates[m[1]];
        ASSERT_EQ(two.size(), 2u) << m[1];
        const bool first_lower = std::stod(two[0]) <= std::stod(two[1]);
        EXPECT_EQ(m[3], first_lower ? two[0] : two[1]) << *it;
        EXPECT_EQ(m[4], first_lower ? two[1] : two[0]) << *it;
        EXPECT_EQ(m[5], units[m[1]]);
    }
}

// Without XDG_RUNTIME_DIR the pipe goes to the user's own cache directory and kxscope is
// told where it is: names another user took first in the temporary directory (the old
// fallback's runtime directory as a file, a server listening on "kxmpipe") change nothing.
TEST_F(VideoCliTest, WithoutARuntimeDirectoryTheVideoTestStillRuns) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "kxscope needs a display";
    const fs::path tmp = home_ / "tmp";
    fs::create_directories(tmp);
    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    std::ofstream(tmp / (std::string("runtime-") + pw->pw_name)) << "not yours";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (tmp / "kxmpipe").c_str(), sizeof(address.sun_path) - 1);
    const int hostile = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(hostile, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(hostile, 4), 0);
    CliResult run = Run({"--video", "--short"}, true, {},
                        {{"XDG_RUNTIME_DIR", QString()},
                         {"TMPDIR", QString::fromStdString(tmp.string())},
                         {"XDG_CACHE_HOME", QString::fromStdString((home_ / "cache").string())}});
    ::close(hostile);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto at = std::find(run.out.begin(), run.out.end(), "Performing Short Video Test...");
    ASSERT_NE(at, run.out.end()) << run.err;
    EXPECT_TRUE(std::any_of(run.out.begin(), run.out.end(), [](const std::string& line) {
        return std::regex_match(line, std::regex(R"(Total Video Score:  [1-9]\d* VideoMarks)"));
    })) << run.err;
    EXPECT_TRUE(fs::is_directory(home_ / "cache" / "kestrix"));
}

// The first line a command prints, or "" (xdotool's window ids).
std::string FirstLineOf(const std::string& command) {
    std::string line;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        if (std::fgets(buffer, sizeof(buffer), pipe)) line = buffer;
        ::pclose(pipe);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// A video program that cannot load the GLU library (here one that is not a library,
// found first on the loader's path) says so in its box and ends without its record:
// the CLI reports the broken pipe and exits 1. The box is answered as a user would.
TEST_F(VideoCliTest, AVideoProgramWithoutItsGluLibraryEndsTheTestWithABrokenPipe) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "kxscope needs a display";
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0)
        << "scripts/bootstrap --test installs xdotool";
    const fs::path libs = home_ / "libs";
    fs::create_directories(libs);
    std::ofstream(libs / "libGLU.so.1") << "this is not a library\n";
    std::atomic<bool> done{false};
    std::atomic<bool> box_seen{false};
    std::thread user([&] {
        while (!done) {
            const std::string box =
                FirstLineOf("xdotool search --name '^File Exception$' 2>/dev/null");
            if (!box.empty()) {
                box_seen = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                std::system(("xdotool windowfocus " + box + " key Return 2>/dev/null").c_str());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    const fs::path json = home_ / "broken.json";
    CliResult run = Run({"--video", "--short", "--json", QString::fromStdString(json.string())},
                        true, {}, {{"LD_LIBRARY_PATH", QString::fromStdString(libs.string())}});
    done = true;
    user.join();
    EXPECT_TRUE(box_seen) << "kxscope showed its box";
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Pipe Exception: Bad Read Handle!"), std::string::npos) << run.err;
    EXPECT_NE(std::find(run.out.begin(), run.out.end(), "Test aboarted!"), run.out.end());
    EXPECT_EQ(std::find_if(
                  run.out.begin(), run.out.end(),
                  [](const std::string& l) { return l.rfind("1.) Figure Drawing Test", 0) == 0; }),
              run.out.end())
        << "no video line without a record";
    // The results document tells of the run that ended early and of the pipe's message.
    const QJsonObject r = OnlyRunOf(FileBytes(json));
    EXPECT_EQ(kxtest::Joined(kxtest::ReportMismatches(r, run.out)), "");
    EXPECT_FALSE(r["status"]["finished"].toBool());
    EXPECT_TRUE(r["status"]["test_aborted"].toBool());
    EXPECT_TRUE(r["video"]["tests"].toArray().isEmpty());
    EXPECT_TRUE(r["video"]["total"].isNull());
    EXPECT_EQ(r["video"]["ended_early"].toString().toStdString(),
              "no timing record was received from the video program (Test aboarted!)");
    bool pipe_message = false;
    for (const QJsonValue& m : r["messages"].toArray())
        pipe_message |= m["caption"].toString() == "Pipe Exception" &&
                        m["text"].toString() == "Bad Read Handle!";
    EXPECT_TRUE(pipe_message) << FileBytes(json);
}

TEST_F(VideoCliTest, WithoutADisplayTheVideoTestSaysSoAndExitsOne) {
    for (const char* kind : {"--video", "--all"}) {
        CliResult run = Run({kind, "--short"}, false);
        EXPECT_EQ(run.status, 1) << kind;
        EXPECT_NE(run.err.find("needs a display"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << kind;
    }
    // No run started, so no results document is written.
    CliResult run = Run(
        {"--video", "--short", "--json", QString::fromStdString((home_ / "none.json").string())},
        false);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(home_ / "none.json"));
}

TEST_F(VideoCliTest, ADisplayThatCannotBeReachedIsReportedAndExitsOne) {
    CliResult run = Run({"--video", "--short"}, true, ":987");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("the display \":987\" cannot be reached"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
}

// A process as /proc/PID/stat tells it: its state, its parent and when it started (which
// tells it from a later process that got the same number).
struct ProcessState {
    char state = '?';
    int parent = 0;
    unsigned long long started = 0;
};

std::optional<ProcessState> StateOf(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return std::nullopt;
    // The name in parentheses may hold anything; the fields after it are plain.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    ProcessState process;
    fields >> process.state >> process.parent;
    std::string skip;
    for (int field = 5; field < 22; ++field) fields >> skip;
    fields >> process.started;
    return process;
}

// A child of `parent` that runs `program` (by /proc/PID/exe, so a child that has not yet
// become the program does not count); 0 when there is none.
int ChildRunning(int parent, const fs::path& program) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const int pid = std::stoi(name);
        const auto state = StateOf(pid);
        if (!state || state->parent != parent) continue;
        std::error_code error;
        if (fs::read_symlink(entry.path() / "exe", error) == program) return pid;
    }
    return 0;
}

// SIGINT or SIGTERM while kxscope runs its tests: kestrix-cli stops and reaps it before
// the signal ends kestrix-cli. This process takes in the orphans of its descendants, so a
// video program left behind stays visible here (running, or a zombie that nobody reaps)
// whatever the system's first process does with orphans; once kestrix-cli has been
// waited for, kxscope is either gone or such an orphan.
// The first SIGINT or SIGTERM stops the run: the video program is stopped and reaped,
// the report ends with "Test Aborted!" and the status is the shell's for the signal. A
// second signal while it stops ends kestrix-cli at once, the video program gone as well.
TEST_F(VideoCliTest, ASignalDuringTheVideoTestStopsTheVideoProgramFirst) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "kxscope needs a display";
    const fs::path program = fs::canonical(KXSCOPE_PATH);
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    struct Case {
        std::vector<int> sent;  // signals sent together, while kestrix-cli is held
        bool ends_at_once;
    };
    for (const Case& c :
         {Case{{SIGINT}, false}, Case{{SIGTERM}, false}, Case{{SIGINT, SIGTERM}, true}}) {
        const int last = c.sent.back();
        QProcess cli;
        cli.setProcessEnvironment(Environment(true));
        cli.setWorkingDirectory(QString::fromStdString(home_.string()));
        // The signals reach it as a user's program takes them, whatever the test inherited.
        cli.setChildProcessModifier([] {
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
        });
        cli.start(KESTRIX_CLI_PATH, {"--video", "--short"});
        ASSERT_TRUE(cli.waitForStarted()) << last;
        const int cli_pid = static_cast<int>(cli.processId());
        int scope = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!(scope = ChildRunning(cli_pid, program)) &&
               std::chrono::steady_clock::now() < deadline && !cli.waitForFinished(20)) {
        }
        ASSERT_NE(scope, 0) << "kestrix-cli started no kxscope: "
                            << cli.readAllStandardError().toStdString();
        const auto before = StateOf(scope);
        ASSERT_TRUE(before);
        // Held, so that a second signal is there before the stop is over.
        ASSERT_EQ(::kill(cli_pid, SIGSTOP), 0);
        for (int signal : c.sent) ASSERT_EQ(::kill(cli_pid, signal), 0);
        ASSERT_EQ(::kill(cli_pid, SIGCONT), 0);
        ASSERT_TRUE(cli.waitForFinished(2 * 60 * 1000)) << last;
        if (c.ends_at_once) {
            EXPECT_EQ(cli.exitStatus(), QProcess::CrashExit) << last;
            // Either may come first: the one that comes second ends it.
            EXPECT_NE(std::find(c.sent.begin(), c.sent.end(), cli.exitCode()), c.sent.end())
                << cli.exitCode() << ": the second signal ends kestrix-cli at once";
        } else {
            EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit) << last;
            EXPECT_EQ(cli.exitCode(), 128 + last);
            const std::string out = cli.readAllStandardOutput().toStdString();
            EXPECT_GE(out.size(), 14u);
            EXPECT_EQ(out.substr(out.size() >= 14 ? out.size() - 14 : 0), "Test Aborted!\n") << out;
        }
        const auto after = StateOf(scope);
        const bool left = after && after->started == before->started;
        EXPECT_FALSE(left) << "kxscope (pid " << scope << ") outlived kestrix-cli after signal "
                           << last << ": state " << (left ? after->state : '-') << ", parent "
                           << (left ? after->parent : 0);
        if (left) {
            ::kill(scope, SIGKILL);
            ::waitpid(scope, nullptr, 0);
        }
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
