// The video branch without a video program: the screen-size check in both forms of the
// branch, and the run that receives no record. (This test program's directory holds
// no kxscope, so the exchange cannot start one.)
#include "main/videolink/video_branch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "main/engine/results_text.h"
#include "main/engine/run_mode.h"
#include "main/engine/run_results.h"
#include "main/videolink/video_exchange.h"
#include "support/engine_fixture.h"

namespace {

using platform::MessageIcon;

class VideoBranchTest : public kxtest::EngineTest {
  protected:
    // A runtime directory of its own, so that the pipe this test opens never meets the
    // pipe of another test's video run at the same time.
    void SetUp() override {
        EngineTest::SetUp();
        run_dir_ =
            std::filesystem::temp_directory_path() / ("kx-branch-" + std::to_string(::getpid()));
        std::filesystem::remove_all(run_dir_);
        std::filesystem::create_directories(run_dir_);
        std::filesystem::permissions(run_dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", run_dir_.c_str(), 1);
    }
    void TearDown() override {
        kx::SetScreenSizeSource(nullptr);
        std::filesystem::remove_all(run_dir_);
        EngineTest::TearDown();
    }
    void Screen(int w, int h) {
        kx::SetScreenSizeSource([w, h] { return kx::ScreenSize{w, h}; });
    }

    kx::RunMode mode;  // the short test

  private:
    std::filesystem::path run_dir_;
};

TEST_F(VideoBranchTest, TooSmallAScreenShowsTwoBoxesAndWritesNoLine) {
    Screen(1024, 600);
    EXPECT_FALSE(kx::VideoBranch(mode, false));
    kxtest::ExpectMessages(messages,
                           {{"Need at least 1024x768 video resolution for this test!", "Exception",
                             MessageIcon::Error},
                            {"Your's is set at 1024x600.", "Exception", MessageIcon::Information}});
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(kx::TestAbortedThisRun());
}

// The run's results say why the video test wrote no result lines.
TEST_F(VideoBranchTest, AVideoTestThatEndsEarlySaysWhyInTheRunsResults) {
    struct Case {
        int w, h;
        const char* why;
    } cases[] = {
        {1024, 600, "the screen is 1024x600, smaller than 1024x768"},
        {1280, 1024, "no timing record was received from the video program (Test aboarted!)"},
    };
    for (const Case& c : cases) {
        kx::StartRunResults({});
        Screen(c.w, c.h);
        mode.long_test_switch = 1;
        EXPECT_FALSE(kx::VideoBranch(mode, false));
        const kx::RunResults r = kx::CurrentRunResults();
        ASSERT_TRUE(r.video.has_value());
        EXPECT_TRUE(r.video->long_test);
        EXPECT_TRUE(r.video->tests.empty());
        EXPECT_FALSE(r.video->total.has_value());
        EXPECT_EQ(r.video->ended_early, c.why);
    }
}

TEST_F(VideoBranchTest, WholeSuiteFormAnnouncesBeforeTheCheck) {
    Screen(800, 768);
    mode.long_test_switch = 1;
    EXPECT_FALSE(kx::VideoBranch(mode, true));
    EXPECT_EQ(lines(), (std::vector<std::string>{"", "Performing Long Video Test..."}));
    ASSERT_EQ(messages.messages().size(), 2u);
    EXPECT_EQ(messages.messages()[1].text, "Your's is set at 800x768.");
}

// The exchange is asked for the test length of the run's mode, and the announcement says it.
TEST_F(VideoBranchTest, TheExchangeIsToldTheRunsTestLength) {
    Screen(1280, 1024);
    for (int length : {1, 0}) {
        kx::szGreeting().Clear();
        int told = -1;
        kx::SetVideoExchange([&](int long_test_switch) {
            told = long_test_switch;
            kx::StartProcessWith({});  // no program: no record
        });
        mode.long_test_switch = length;
        EXPECT_FALSE(kx::VideoBranch(mode, false));  // no record came
        kx::SetVideoExchange(nullptr);
        EXPECT_EQ(told, length);
        EXPECT_EQ(lines().at(1),
                  length == 1 ? "Performing Long Video Test..." : "Performing Short Video Test...");
    }
}

TEST_F(VideoBranchTest, ScreenSizesAtTheLimit) {
    struct Case {
        int w, h;
        bool ok;
    };
    for (const Case& c : {Case{1024, 768, true}, Case{1280, 1024, true}, Case{1023, 768, false},
                          Case{1024, 767, false}, Case{0, 0, false}}) {
        messages.clear();
        Screen(c.w, c.h);
        EXPECT_EQ(kx::CheckVideoResolution(), c.ok) << c.w << "x" << c.h;
        EXPECT_EQ(messages.messages().size(), c.ok ? 0u : 2u);
    }
}

TEST_F(VideoBranchTest, NoVideoProgramMeansNoRecordAndTestAboarted) {
    Screen(1280, 1024);
    const kx::TIMES before = kx::times;
    EXPECT_FALSE(kx::VideoBranch(mode, false));
    EXPECT_EQ(lines(), (std::vector<std::string>{"", "Performing Short Video Test...", "",
                                                 "Test aboarted!"}));
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].caption, "Operation Failed");
    EXPECT_EQ(messages.messages()[0].icon, MessageIcon::Warning);
    EXPECT_NE(messages.messages()[0].text.find("kxscope"), std::string::npos)
        << messages.messages()[0].text;
    EXPECT_EQ(kx::times, before);
    EXPECT_FALSE(kx::RecordReceived());
}

}  // namespace
