// The exchange over the real pipe: against the real kxscope (which needs a display),
// and against scripted stand-ins where a fault has to be provoked. Each test has a
// runtime directory of its own, so the pipe's socket is private to it.
#include "main/videolink/video_exchange.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "main/engine/report_lines.h"
#include "main/engine/results_text.h"
#include "main/engine/run_mode.h"
#include "main/engine/run_results.h"
#include "main/videolink/test_announcement.h"
#include "main/videolink/video_branch.h"
#include "main/videolink/video_results.h"
#include "platform/child_process.h"
#include "platform/local_pipe.h"
#include "support/engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::MessageIcon;

// A variable that is set but empty counts as no display; the null check comes first because getenv
// gives null for an unset one.
bool HaveDisplay() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

// A pid of 0, which StandInPid and ChildNamed give when they find nothing, counts as not running.
// So does a pid whose /proc entry has gone.
bool ProcessAlive(long pid) {
    if (pid <= 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // A zombie has ended; it only waits to be reaped.
    auto close = line.rfind(')');
    // The state letter stands two places after the last ')': in "12 (a) b) S 1" that is the S.
    // Searching from the right matters because the name itself may hold parentheses; the size
    // check keeps a cut-off line from being indexed past its end.
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

class VideoExchangeTest : public kxtest::EngineTest {
  protected:
    // The process id keeps test processes that run side by side apart. Tests within one process
    // get the same name, so whatever an earlier one left is removed before the directory is made.
    void SetUp() override {
        EngineTest::SetUp();
        dir_ = fs::temp_directory_path() / ("kx-video-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "run");
        // A runtime directory is meant to be open to its owner alone; replacing the mode gives
        // 0700 whatever the umask was.
        fs::permissions(dir_ / "run", fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
        // The record is a global that outlives a test, so an earlier test's timings would
        // otherwise pass for new ones.
        kx::times = {};
    }
    void TearDown() override {
        fs::remove_all(dir_);
        EngineTest::TearDown();
    }

    // A stand-in video program: a script with this body.
    std::string StandIn(const std::string& name, const std::string& body) {
        fs::path path = dir_ / name;
        // The temporary stream closes the file at the end of this statement. Were it still open
        // for writing when the script is started, Linux would refuse with "text file busy".
        std::ofstream(path) << body;
        ::chmod(path.c_str(), 0700);
        return path.string();
    }

    // A Python stand-in that connects to the pipe and reads the command, then `then`.
    std::string ConnectingStandIn(const std::string& name, const std::string& then) {
        // The script writes its pid to <name>.pid before it connects, so the file is there once an
        // exchange has got as far as a connection. `then` is pasted in as top-level Python and has
        // to bring its own newlines. The socket name is spelled out here and must stay equal to
        // the file name that szPipeName leads to.
        return StandIn(name,
                       "#!/usr/bin/env python3\n"
                       "import os, socket, struct, sys, time\n"
                       "open(" +
                           Quoted((dir_ / (name + ".pid")).string()) +
                           ", 'w').write(str(os.getpid()))\n"
                           "s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
                           "s.connect(os.path.join(os.environ['XDG_RUNTIME_DIR'], 'kxmpipe'))\n"
                           "command = s.recv(4)\n" +
                           then);
    }

    // A missing or empty file leaves the 0 in place, which ProcessAlive takes as not running.
    long StandInPid(const std::string& name) {
        std::ifstream in(dir_ / (name + ".pid"));
        long pid = 0;
        in >> pid;
        return pid;
    }

    // Makes a Python string literal without escaping anything, so the text must hold no single
    // quote or backslash.
    static std::string Quoted(const std::string& s) { return "'" + s + "'"; }

    // bound_ms is the limit in milliseconds after which the exchange stops the program. The
    // default of a minute is for tests that do not mean to reach it; the other settings keep their
    // defaults.
    kx::ExchangeSettings With(const std::string& program, int bound_ms = 60 * 1000) {
        kx::ExchangeSettings settings;
        settings.program = program;
        settings.bound_ms = bound_ms;
        return settings;
    }

    // Expects one box with this text, caption and icon. The box's detail is not part of the
    // comparison, so tests that care about it check it themselves.
    void ExpectPipeException(const std::string& text) {
        kxtest::ExpectMessages(messages, {{text, "Pipe Exception", MessageIcon::Error}});
    }

    fs::path dir_;
};

// Every field differs from zero, so a failed exchange that cleared the record shows up just as one
// that overwrote it.
const kx::TIMES kEarlier{1111, 2, 3333, 4, 5, 6, 4800, 2200};

// The second check ties the default program to the path the build passes in, so tests that go
// through StartProcess and tests that name KXSCOPE_PATH run the same program.
TEST_F(VideoExchangeTest, VideoProgramIsLookedUpInTheOwnDirectoryOnly) {
    EXPECT_EQ(kx::DefaultExchangeSettings().program,
              platform::OwnExecutableDirectory() + "/kxscope");
    EXPECT_EQ(fs::path(kx::DefaultExchangeSettings().program), fs::path(KXSCOPE_PATH));
}

TEST_F(VideoExchangeTest, ShortTestOverTheRealPipe) {
    if (!HaveDisplay()) GTEST_SKIP() << "kxscope needs a display";
    kx::StartProcess(0);
    // The streamed text is evaluated only when the check fails, which means there is a first
    // message to index.
    EXPECT_TRUE(messages.messages().empty()) << messages.messages()[0].text;
    // Fatal, since without a record the fields below would still be the zeros from SetUp.
    ASSERT_TRUE(kx::RecordReceived());
    const kx::TIMES& t = kx::times;
    EXPECT_GT(t.elapsed1, 0);
    EXPECT_GT(t.elapsed3, 0);
    EXPECT_GE(t.rectcount1, 4800);
    EXPECT_GE(t.rectcount2, 2200);
    EXPECT_GT(t.elapsed2, 0);
    EXPECT_GT(t.elapsed4, 0);
    EXPECT_GT(t.elapsed5, 0);
    EXPECT_GT(t.elapsed6, 0);
    // The durations are microseconds: six readings that all fall on whole milliseconds
    // would be a millisecond clock.
    const std::int64_t durations[6] = {t.elapsed1, t.elapsed2, t.elapsed3,
                                       t.elapsed4, t.elapsed5, t.elapsed6};
    // Counts the readings divisible by 1000: 9153000 adds one, 2500123 adds nothing. Up to five
    // may be whole by chance; a single uneven reading is enough to pass.
    int whole_ms = 0;
    for (std::int64_t d : durations) whole_ms += d % 1000 == 0;
    EXPECT_LT(whole_ms, 6);
}

TEST_F(VideoExchangeTest, LongTestOverTheRealPipe) {
    if (!HaveDisplay()) GTEST_SKIP() << "kxscope needs a display";
    // Command 1 asks for the long test, 0 for the short one.
    kx::StartProcess(1);
    EXPECT_TRUE(messages.messages().empty());
    ASSERT_TRUE(kx::RecordReceived());
    EXPECT_GT(kx::times.elapsed1, 0);
    EXPECT_GT(kx::times.elapsed3, 0);
    // The figure count is the mean of the chosen round's four readings, each >= 4800.
    EXPECT_GE(kx::times.rectcount1, 4800);
    EXPECT_GE(kx::times.rectcount2, 2200);
}

// A main program of our own offers the pipe and sends 7 before 0: the video program
// skips the 7, runs the short test on the 0 and sends its record.
TEST_F(VideoExchangeTest, VideoProgramSkipsACommandOtherThanZeroAndOne) {
    if (!HaveDisplay()) GTEST_SKIP() << "kxscope needs a display";
    platform::PipeStatus status;
    // The pipe has to exist before the program is started, because the program connects to it as a
    // client.
    auto server = platform::PipeServer::Create(kx::szPipeName, &status);
    ASSERT_TRUE(server) << status.text;
    std::string error;
    auto program = platform::ChildProcess::Start(KXSCOPE_PATH, &error);
    ASSERT_TRUE(program) << error;
    // One deadline covers both the wait for the connection and the wait for the record.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waiting in slices of 100 ms lets the loop notice a program that has died, instead of sitting
    // out the whole minute.
    while (!server->WaitForConnection(100).ok()) {
        ASSERT_TRUE(program->Running());
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    }
    const auto seven = kx::EncodeCommand(7);
    ASSERT_TRUE(server->Write(seven.data(), seven.size(), 5000).ok());
    // Nothing is drawn on the 7: no record comes before the 0 is sent.
    std::uint8_t record[kx::kTimesSize];
    // Read adds to this count and goes on from it, so one record may arrive over several calls.
    std::size_t have = 0;
    EXPECT_EQ(server->Read(record, sizeof(record), &have, 1000).error, platform::PipeError::NoData);
    EXPECT_EQ(have, 0u);
    const auto zero = kx::EncodeCommand(0);
    ASSERT_TRUE(server->Write(zero.data(), zero.size(), 5000).ok());
    // NoData means merely that a slice of 100 ms passed without the rest; the loop goes on until
    // all 56 bytes are in. Any other error ends the test.
    while (have < sizeof(record)) {
        status = server->Read(record, sizeof(record), &have, 100);
        ASSERT_TRUE(status.ok() || status.error == platform::PipeError::NoData) << status.text;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    }
    const kx::TIMES t = kx::DecodeTimes(record);
    EXPECT_GE(t.rectcount1, 4800);
    EXPECT_GE(t.rectcount2, 2200);
    // The program has to end by itself once its record is sent; nothing here stops it.
    EXPECT_TRUE(program->WaitForExit(15000));
}

TEST_F(VideoExchangeTest, AFailedSecondExchangeKeepsTheFirstRecordButIsNotReported) {
    if (!HaveDisplay()) GTEST_SKIP() << "kxscope needs a display";
    // A fixed size makes the run independent of the screen it happens on.
    kx::SetScreenSizeSource([] { return kx::ScreenSize{1280, 1024}; });
    ASSERT_TRUE(kx::VideoBranch(kx::RunMode{}, false));
    const kx::TIMES first = kx::times;
    ASSERT_GT(first.elapsed1, 0);
    // Three lines of announcement, the six tests, two lines between, and the four of the total
    // block. The whole-suite form has one line between instead of two.
    ASSERT_EQ(lines().size(), 3u + 6u + 2u + 4u);
    // Empties the results text, so that the lines compared below come from the second run alone.
    kx::szGreeting().Clear();

    const std::string dies = ConnectingStandIn("dies", "sys.exit(3)\n");
    kx::SetVideoExchange([&](int) { kx::StartProcessWith(With(dies)); });
    EXPECT_FALSE(kx::VideoBranch(kx::RunMode{}, false));
    kx::SetVideoExchange(nullptr);
    kx::SetScreenSizeSource(nullptr);
    // The old record stays readable after the failure, so its contents alone do not tell whether
    // the latest exchange worked; RecordReceived does.
    EXPECT_EQ(kx::times, first);
    EXPECT_FALSE(kx::RecordReceived());
    EXPECT_EQ(lines(), (std::vector<std::string>{"", "Performing Short Video Test...", "",
                                                 "Test aboarted!"}));
    ExpectPipeException("Bad Read Handle!");
}

// After the disk test of an all-tests run: the announcement, the check, one empty line;
// after the six lines one empty line before the total.
TEST_F(VideoExchangeTest, WholeSuiteFormOverTheRealPipe) {
    if (!HaveDisplay()) GTEST_SKIP() << "kxscope needs a display";
    kx::SetScreenSizeSource([] { return kx::ScreenSize{1024, 768}; });
    ASSERT_TRUE(kx::VideoBranch(kx::RunMode{}, true));
    kx::SetScreenSizeSource(nullptr);
    const auto text = lines();
    ASSERT_EQ(text.size(), 3u + 6u + 1u + 4u);
    EXPECT_EQ(text[0], "");
    EXPECT_EQ(text[1], "Performing Short Video Test...");
    EXPECT_EQ(text[2], "");
    // rfind with position 0 can match only at the start, which makes it a prefix check; the
    // figures after the prefix vary from run to run.
    EXPECT_EQ(text[3].rfind("1.) Figure Drawing Test:  ", 0), 0u) << text[3];
    EXPECT_EQ(text[8].rfind("6.) 3-D Rendering Test:  ", 0), 0u) << text[8];
    EXPECT_EQ(text[9], "");
    EXPECT_EQ(text[10], std::string(78, '*'));
    EXPECT_EQ(text[11].rfind("Total Video Score:  ", 0), 0u);
    EXPECT_EQ(text[13], std::string(78, '*'));
    // The total is the sum of the six scores times the double nearest one sixth.
    EXPECT_EQ(text[11],
              kx::VideoTotalLine(kx::ComputeVideoTotal(kx::CurrentRunResults().video->total->sum)));
    // The run's results hold the six tests and the total of these lines.
    const kx::RunResults r = kx::CurrentRunResults();
    ASSERT_TRUE(r.video.has_value());
    ASSERT_EQ(r.video->tests.size(), 6u);
    EXPECT_EQ(r.video->ended_early, "");
    long sum = 0;
    for (std::size_t k = 0; k < 6; ++k) {
        const auto& t = r.video->tests[k];
        // Rebuilding the printed line from the stored fields shows that text and results agree,
        // whatever the machine measured. Index k counts from 0, the stored test number from 1.
        EXPECT_EQ(text[3 + k], kx::Format("%d.) %s:  %s %s; Score:  %ld", t.test, t.name.c_str(),
                                          t.rate_text.c_str(), t.unit.c_str(), t.score));
        // The record holds microseconds, the results milliseconds.
        EXPECT_DOUBLE_EQ(t.duration_ms, kx::VideoDuration(kx::times, static_cast<int>(k)) / 1000.0);
        sum += t.score;
    }
    ASSERT_TRUE(r.video->total.has_value());
    EXPECT_EQ(r.video->total->sum, sum);
    EXPECT_EQ(text[11],
              "Total Video Score:  " + std::to_string(r.video->total->videomarks) + " VideoMarks");
    EXPECT_EQ(text[12], "This Video Card is " + r.video->total->comparison.percent_text +
                            (r.video->total->comparison.faster ? "% faster" : "% slower") +
                            " than a Matrox Impression Plus/220 4 MB VRAM");
}

// The name also serves as the script's file name, the stem of its pid file and the test's name in
// GoogleTest, so it may hold only letters, digits and underscores and must be unique.
struct FaultCase {
    const char* name;
    const char* then;  // what the stand-in does after reading the command
    const char* message;
    const char* detail;  // how the program ended, where it ended by itself
};

// GoogleTest finds this by overload and prints the case's name; without it the struct would appear
// as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class StandInFaultTest : public VideoExchangeTest,
                         public ::testing::WithParamInterface<FaultCase> {};

TEST_P(StandInFaultTest, EndsTheExchangeWithItsMessageAndTimesUnchanged) {
    const FaultCase& c = GetParam();
    kx::times = kEarlier;
    const std::string program = ConnectingStandIn(c.name, c.then);
    const auto started = std::chrono::steady_clock::now();
    kx::StartProcessWith(With(program, 2000));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    ExpectPipeException(c.message);
    // Keeps a run without any message from indexing an empty list, after the check above has
    // reported it.
    if (!messages.messages().empty()) {
        EXPECT_EQ(messages.messages()[0].detail, c.detail);
    }
    EXPECT_EQ(kx::times, kEarlier);
    EXPECT_FALSE(kx::RecordReceived());
    // The pid was written before any fork, so for the case that forks this looks at the parent and
    // not at the child that holds the pipe open.
    EXPECT_FALSE(ProcessAlive(StandInPid(c.name))) << "the stand-in was left running";
}

// The text depends on how far the record got. An end with no bytes gives "Bad Read Handle!", an
// end after some bytes gives their number (eight 32-bit fields are 32 of 56), and a program still
// running at the bound gives the timeout text even if 20 bytes came. The detail is empty where the
// exchange itself stopped the program. In the forking case closerange(0, 3) closes descriptors 0
// to 2 and leaves the socket open.
INSTANTIATE_TEST_SUITE_P(
    Faults, StandInFaultTest,
    ::testing::Values(
        FaultCase{"dies_after_connecting", "sys.exit(1)\n", "Bad Read Handle!",
                  "The video program ended before its first test; it exited with status 1."},
        FaultCase{"short_record", "s.sendall(bytes(range(1, 21)))\ns.close()\n",
                  "The video program sent 20 of the 56 bytes of its timing record.",
                  "The video program ended before its first test; it exited with status 0."},
        // A whole record of the earlier layout: eight 32-bit fields.
        FaultCase{
            "record_of_the_old_size",
            "s.sendall(struct.pack('<8i', 9153, 7825, 17182, 24125, 23083, 36242, 4800, 2200))\n"
            "s.close()\n",
            "The video program sent 32 of the 56 bytes of its timing record.",
            "The video program ended before its first test; it exited with status 0."},
        FaultCase{"short_record_then_hangs", "s.sendall(bytes(20))\ntime.sleep(600)\n",
                  "The video program sent no timings within 2000 ms; it was stopped.", ""},
        // Its pipe stays open in a child of its own after it has ended.
        FaultCase{"ends_but_its_pipe_stays_open",
                  "if os.fork() == 0:\n    os.closerange(0, 3)\n    time.sleep(4)\n    "
                  "sys.exit(0)\nsys.exit(1)\n",
                  "Bad Read Handle!",
                  "The video program ended before its first test; it exited with status 1."},
        FaultCase{"hangs", "time.sleep(600)\n",
                  "The video program sent no timings within 2000 ms; it was stopped.", ""}),
    [](const ::testing::TestParamInfo<FaultCase>& param_info) {
        return std::string(param_info.param.name);
    });

// The process of ours whose system name is `name` (a child of this test), or 0.
long ChildNamed(const std::string& name) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        // Process directories have names made of digits alone; the other entries of /proc are
        // passed over.
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // A process may end between the listing and this read, which is no error here.
        if (!std::getline(stat, line)) continue;
        const auto close = line.rfind(')');
        const auto open = line.find('(');
        if (close == std::string::npos || open == std::string::npos) continue;
        // What follows the name starts with the state and the parent's pid: "12 (kx a) S 99 ..."
        // leaves "S 99 ...".
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        // Matching the parent keeps out a program of the same name started by another test run.
        // Linux keeps at most 15 bytes of a process name, so a longer `name` would not match.
        if (ppid == ::getpid() && line.substr(open + 1, close - open - 1) == name)
            return std::stol(pid);
    }
    return 0;
}

// The real video program, ended by a signal in the middle of one of its tests: the
// box stays "Bad Read Handle!", its detail names the test and the signal.
TEST_F(VideoExchangeTest, VideoProgramKilledDuringATestIsNamedWithTheTestAndTheSignal) {
    if (!HaveDisplay()) GTEST_SKIP() << "kxscope needs a display";
    // The program takes a different process name for each test, which is how a case finds its
    // moment. SIGTERM and SIGSEGV can be caught, so these cases also need the program to end by
    // the signal and not by an exit of its own.
    const struct {
        int test;
        int signal;
        const char* detail;
    } cases[] = {
        {2, SIGKILL, "The video program ended during test 2; it was killed by signal 9 (SIGKILL)."},
        {4, SIGTERM,
         "The video program ended during test 4; it was killed by signal 15 (SIGTERM)."},
        {5, SIGSEGV,
         "The video program ended during test 5; it was killed by signal 11 (SIGSEGV)."},
    };
    for (const auto& c : cases) {
        // The cases share one test body, so the previous case's box has to go before a single one
        // is expected again.
        messages.clear();
        kx::times = kEarlier;
        std::atomic<bool> killed = false;
        // StartProcessWith blocks until the exchange is over, so the signal has to come from a
        // second thread that is already watching.
        std::thread killer([&] {
            // Shorter than the exchange's four minutes, so the watcher gives up before that bound
            // is reached.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
            while (std::chrono::steady_clock::now() < deadline) {
                if (long pid = ChildNamed(kx::VideoTestProgramName(c.test))) {
                    killed = ::kill(static_cast<pid_t>(pid), c.signal) == 0;
                    return;
                }
                // The short pause keeps the chance small that a whole test passes between two
                // looks.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        kx::StartProcessWith(With(KXSCOPE_PATH, 4 * 60 * 1000));
        // Joined before the fatal checks: returning from the test with the thread still joinable
        // would terminate the whole process.
        killer.join();
        ASSERT_TRUE(killed) << "kxscope never announced test " << c.test;
        ExpectPipeException("Bad Read Handle!");
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].detail, c.detail);
        EXPECT_EQ(kx::times, kEarlier);
        EXPECT_FALSE(kx::RecordReceived());
    }
}

TEST_F(VideoExchangeTest, VideoProgramThatExitsBeforeConnecting) {
    kx::times = kEarlier;
    // An exit status of 0 makes no difference: ending without a connection is a failure.
    kx::StartProcessWith(With(StandIn("exits", "#!/bin/sh\nexit 0\n")));
    ExpectPipeException("The video program ended before it connected to the pipe.");
    EXPECT_EQ(kx::times, kEarlier);
}

TEST_F(VideoExchangeTest, VideoProgramThatNeverConnectsIsStoppedAtTheBound) {
    kx::times = kEarlier;
    // exec puts sleep in the shell's place under the same pid, so the pid written by `echo $$` is
    // that of the process to be stopped. Without exec, sleep would be a child of the shell and
    // could outlive it.
    const std::string program =
        StandIn("sleeper",
                "#!/bin/sh\necho $$ > " + (dir_ / "sleeper.pid").string() + "\nexec sleep 600\n");
    kx::StartProcessWith(With(program, 1500));
    ExpectPipeException(
        "The video program did not connect to the pipe within 1500 ms; it was stopped.");
    EXPECT_EQ(kx::times, kEarlier);
    EXPECT_FALSE(ProcessAlive(StandInPid("sleeper")));
}

TEST_F(VideoExchangeTest, VideoProgramThatCannotBeStarted) {
    kx::times = kEarlier;
    // A failed start is told apart from a failed exchange: it gives a warning with a caption of
    // its own, not a "Pipe Exception".
    kx::StartProcessWith(With((dir_ / "no-such-program").string()));
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].caption, "Operation Failed");
    EXPECT_EQ(messages.messages()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(kx::times, kEarlier);
    // The pipe is gone with the exchange: a new one can be offered at once.
    platform::PipeStatus status;
    EXPECT_TRUE(platform::PipeServer::Create(kx::szPipeName, &status)) << status.text;
}

// A pipe that another program offers is not taken over; a stale socket is.
TEST_F(VideoExchangeTest, PipeOfferedElsewhereIsBusyAndAStaleOneIsReplaced) {
    platform::PipeStatus status;
    {
        // The inner block ends the first server's life before the stale case begins; while it
        // lives, a second Create must fail as Busy.
        auto first = platform::PipeServer::Create(kx::szPipeName, &status);
        ASSERT_TRUE(first) << status.text;
        EXPECT_FALSE(platform::PipeServer::Create(kx::szPipeName, &status));
        EXPECT_EQ(status.error, platform::PipeError::Busy);
    }
    // A socket file nobody listens on.
    const std::string path = platform::LocalPipePath(kx::szPipeName);
    EXPECT_EQ(fs::path(path).parent_path(), dir_ / "run");
    // An ordinary empty file stands for the leftover: the path is taken, but nothing answers
    // there.
    std::ofstream(path) << "";
    auto second = platform::PipeServer::Create(kx::szPipeName, &status);
    EXPECT_TRUE(second) << status.text;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask 0077 keeps the group and other bits: 0700 leaves 0, while 0755 would leave 055.
    EXPECT_EQ(info.st_mode & 0077, 0u) << "the socket is reachable by other users";
}

}  // namespace
