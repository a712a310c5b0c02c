// The video result lines, the total and the comparison, and the byte layout of the two
// messages on the pipe.
#include "main/videolink/video_results.h"

#include <gtest/gtest.h>

#include <cstring>

#include "main/engine/results_text.h"
#include "main/engine/run_results.h"
#include "main/videolink/times_record.h"
#include "main/videolink/video_exchange.h"
#include "support/engine_fixture.h"

namespace {

using kx::TIMES;

TEST(TimesRecordTest, CommandIsFourLittleEndianBytes) {
    struct Case {
        std::int32_t command;
        std::array<std::uint8_t, 4> bytes;
    };
    // 0, 1 and 7 fill only the lowest byte. 0x01020304 shows the order of all four, and -2 the
    // two's complement form, which has to come back negative from the decoder.
    for (const Case& c : {Case{0, {0, 0, 0, 0}}, Case{1, {1, 0, 0, 0}}, Case{7, {7, 0, 0, 0}},
                          Case{-2, {0xfe, 0xff, 0xff, 0xff}}, Case{0x01020304, {4, 3, 2, 1}}}) {
        EXPECT_EQ(kx::EncodeCommand(c.command), c.bytes) << c.command;
        EXPECT_EQ(kx::DecodeCommand(c.bytes.data()), c.command);
    }
}

// Six 64-bit durations in microseconds, then the two 32-bit counts, no padding.
TEST(TimesRecordTest, RecordIsSixLongDurationsThenTwoCountsLittleEndianInOrder) {
    // The values make mix-ups visible: the fourth has eight different bytes, -1 checks the sign
    // over the full width, and 2500000001 is too large for a signed 32-bit field. The last count
    // is the largest a signed 32-bit field can hold.
    TIMES t{0x11, 0x2222, 0x333333, 0x0102030405060708, -1, 2500000001, 4800, 0x7fffffff};
    const auto bytes = kx::EncodeTimes(t);
    // Six times 8 plus two times 4 bytes. Fatal, because the comparison below reads 56 bytes
    // whatever the size.
    ASSERT_EQ(bytes.size(), 56u);
    // Lowest byte first: 4800 is 0x12c0 and appears as c0 12 00 00, while 2500000001 is 0x9502f901
    // and starts 01 f9 02 95.
    const std::uint8_t expected[56] = {
        0x11, 0,    0,    0,    0,    0,    0,    0,    0x22, 0x22, 0,    0,    0,    0,
        0,    0,    0x33, 0x33, 0x33, 0,    0,    0,    0,    0,    8,    7,    6,    5,
        4,    3,    2,    1,    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01, 0xf9,
        0x02, 0x95, 0,    0,    0,    0,    0xc0, 0x12, 0,    0,    0xff, 0xff, 0xff, 0x7f};
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 56), 0);
    EXPECT_EQ(kx::DecodeTimes(expected), t);
}

// The tests write their durations straight into the global kx::times, from which DoVideoInput
// takes its figures, so the fixture saves the record and puts it back. The running sum is not
// global: it is handed to each call by reference.
class VideoInputTest : public kxtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        saved_ = kx::times;
    }
    void TearDown() override {
        kx::times = saved_;
        EngineTest::TearDown();
    }
    TIMES saved_;
    std::int32_t video_sum = 0;  // the branch's sum of the six scores
};

// The reference is in milliseconds, the duration in microseconds: the score divides by
// the duration's milliseconds with their fraction.
TEST_F(VideoInputTest, ScoresAgainstTheReferenceDurationTruncated) {
    struct Case {
        std::int32_t ref;
        std::int64_t e;
        long score;
    };
    // The score is the reference times 100 over the milliseconds, cut and not rounded: 17182
    // against 17183 ms is 99.99 and gives 99. A single microsecond against 24125 gives 2412500000,
    // beyond a signed 32-bit integer, so the score needs a wider type. Zero and negative durations
    // score 0 instead of being divided by.
    for (const Case& c :
         {Case{9153, 9153000, 100}, Case{9153, 4576000, 200}, Case{9153, 18306000, 50},
          Case{17182, 17183000, 99}, Case{42180, 1000, 4218000},
          // 4576.999 ms is not 4576 ms: 199.98, truncated.
          Case{9153, 4576999, 199},
          // Shorter than one tick.
          Case{24125, 400, 6031250}, Case{24125, 2500, 965000}, Case{24125, 1, 2412500000},
          Case{9153, 0, 0}, Case{9153, -5, 0}}) {
        EXPECT_EQ(kx::VideoScore(c.ref, c.e), c.score) << c.ref << "/" << c.e;
    }
}

// A rate divides by the duration in seconds with their fraction: no two durations that
// differ give the same figure, and a test under one tick still has one.
TEST_F(VideoInputTest, RateDividesByThePreciseDuration) {
    struct Case {
        std::int64_t e;
        const char* text;
    };
    // 200 items over 1.999 s are 100.05 and print as 100.1, so the single decimal is rounded. 2999
    // and 3001 microseconds would give the same figure if they were first brought to whole
    // milliseconds. Duration 0 has the rate 0.0.
    for (const Case& c : {Case{1000000, "200.0"}, Case{1500000, "133.3"}, Case{1999000, "100.1"},
                          Case{2999, "66688.9"}, Case{3001, "66644.5"}, Case{800, "250000.0"},
                          Case{1, "200000000.0"}, Case{0, "0.0"}}) {
        TIMES t;
        // Index 4 is the fifth test, as indexes count from 0, so its duration is elapsed5.
        t.elapsed5 = c.e;
        EXPECT_EQ(kx::VideoRateText(4, t, 200), c.text) << c.e;
        EXPECT_EQ(kx::RateSeconds(c.e), static_cast<long double>(c.e) / 1000000.0L);
    }
}

TEST_F(VideoInputTest, WritesEachTestLineAndAccumulatesVideoglobal) {
    // Tests 1 and 3 take their item counts from the record's last two fields, not from the table:
    // 4800 over 2.5 s is 1920, and 5000 over 2.5 s is 2000. The others use the pixels1 entry, such
    // as 200 over 2 s for the fonts.
    kx::times = {2500000, 2000000, 2500000, 3000000, 1999000, 36242000, 4800, 5000};
    // The order matters: index 0 starts the sum anew, so calling it later would drop the scores
    // already added.
    for (int i = 0; i < 6; ++i) kx::DoVideoInput(video_sum, i, kx::pixels1[i], kx::bindex2[i]);
    const std::vector<std::string> expected = {
        "1.) Figure Drawing Test:  1920 figures drawn per second; Score:  366",
        "2.) Font Scrolling Test:  100.0 screens drawn per second; Score:  391",
        "3.) Line/Arc Drawing Test:  2000 lines drawn per second; Score:  687",
        "4.) BMP Drawing Test:  666.7 BMPs drawn per second; Score:  804",
        // Over 1.999 s, not one whole second.
        "5.) Window Invocation Test:  100.1 windows drawn per second; Score:  1154",
        "6.) 3-D Rendering Test:  4.7 3-D renders per second; Score:  100",
    };
    EXPECT_EQ(lines(), expected);
    // The sum adds the scores as printed, after each has been cut to a whole number.
    EXPECT_EQ(video_sum, 366 + 391 + 687 + 804 + 1154 + 100);
}

// Each line's figures go into the run's results as the line prints them.
TEST_F(VideoInputTest, EachLineIsRecordedWithItsDurationRateAndScore) {
    // Begins a fresh set of results, so the six entries expected below are those of this loop.
    kx::StartRunResults({});
    // The third duration is uneven on purpose: its 123 microseconds must survive as 2500.123 ms.
    // The rate is then 1999.75, which prints as "1999", so rates shown without decimals are cut,
    // while those with one decimal are rounded (666.67 to 666.7).
    kx::times = {2500000, 2000000, 2500123, 3000000, 1999000, 36242000, 4800, 5000};
    for (int i = 0; i < 6; ++i) kx::DoVideoInput(video_sum, i, kx::pixels1[i], kx::bindex2[i]);
    const kx::RunResults r = kx::CurrentRunResults();
    ASSERT_TRUE(r.video.has_value());
    const auto& tests = r.video->tests;
    ASSERT_EQ(tests.size(), 6u);
    const struct {
        const char* name;
        const char* unit;
        double duration;
        long items;
        double rate;
        const char* text;
        long score;
    } expected[] = {
        {"Figure Drawing Test", "figures drawn per second", 2500.0, 4800, 1920.0, "1920", 366},
        {"Font Scrolling Test", "screens drawn per second", 2000.0, 200, 100.0, "100.0", 391},
        {"Line/Arc Drawing Test", "lines drawn per second", 2500.123, 5000, 5000.0 / 2.500123,
         "1999", 687},
        {"BMP Drawing Test", "BMPs drawn per second", 3000.0, 2000, 2000.0 / 3.0, "666.7", 804},
        {"Window Invocation Test", "windows drawn per second", 1999.0, 200, 200.0 / 1.999, "100.1",
         1154},
        {"3-D Rendering Test", "3-D renders per second", 36242.0, 170, 170.0 / 36.242, "4.7", 100},
    };
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(expected[k].name);
        EXPECT_EQ(tests[k].test, static_cast<int>(k) + 1);
        EXPECT_EQ(tests[k].name, expected[k].name);
        EXPECT_EQ(tests[k].unit, expected[k].unit);
        EXPECT_DOUBLE_EQ(tests[k].duration_ms, expected[k].duration);
        EXPECT_EQ(tests[k].items, expected[k].items);
        // The stored rate is the full quotient, not the figure read back from the text, hence the
        // small tolerance.
        EXPECT_NEAR(tests[k].rate, expected[k].rate, 1e-9);
        EXPECT_EQ(tests[k].rate_text, expected[k].text);
        // The condition groups as (k == 0 || k == 2) ? 0 : 1: figures and lines are shown as whole
        // numbers, the rest with one decimal.
        EXPECT_EQ(tests[k].rate_decimals, k == 0 || k == 2 ? 0 : 1);
        EXPECT_EQ(tests[k].score, expected[k].score);
        // The line states the same text and score.
        EXPECT_NE(lines()[k].find(std::string(":  ") + expected[k].text + " " + expected[k].unit +
                                  "; Score:  " + std::to_string(expected[k].score)),
                  std::string::npos)
            << lines()[k];
    }
}

TEST_F(VideoInputTest, TestZeroStartsANewSumAndOtherIndexesDoNothing) {
    // A leftover that must vanish: the sum has to become 100, not 12445.
    video_sum = 12345;
    kx::times = {9153000, 0, 0, 0, 0, 0, 4800, 2200};
    kx::DoVideoInput(video_sum, 0, 1250, 9153);
    EXPECT_EQ(video_sum, 100);
    // 6 and -1 lie just outside the valid indexes 0 to 5. Neither may change the sum or write a
    // line, which the single line expected below confirms.
    kx::DoVideoInput(video_sum, 6, 1, 1);
    kx::DoVideoInput(video_sum, -1, 1, 1);
    EXPECT_EQ(video_sum, 100);
    EXPECT_EQ(lines().size(), 1u);
}

// A test that did not run (duration 0) is shown with rate 0 and score 0; one shorter
// than a second, or than one tick, is rated and scored over its true duration.
TEST_F(VideoInputTest, ZeroSubSecondAndSubTickDurations) {
    // Half a second gives 4800 / 0.5 = 9600 figures and 9153 * 100 / 500 = 1830.6, cut to 1830.
    // 400 microseconds give 2000 / 0.0004 = 5000000 BMPs. The font test's duration of 0 still
    // produces a line.
    kx::times = {500000, 0, 250000, 400, 0, 0, 4800, 2200};
    kx::DoVideoInput(video_sum, 0, 1250, 9153);
    kx::DoVideoInput(video_sum, 1, 200, 7825);
    // The 420 does not enter the rate: 8800 is the record's count of 2200 over 0.25 s.
    kx::DoVideoInput(video_sum, 2, 420, 17182);
    kx::DoVideoInput(video_sum, 3, 2000, 24125);
    const std::vector<std::string> expected = {
        "1.) Figure Drawing Test:  9600 figures drawn per second; Score:  1830",
        "2.) Font Scrolling Test:  0.0 screens drawn per second; Score:  0",
        "3.) Line/Arc Drawing Test:  8800 lines drawn per second; Score:  6872",
        "4.) BMP Drawing Test:  5000000.0 BMPs drawn per second; Score:  6031250",
    };
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(video_sum, 1830 + 0 + 6872 + 6031250);
}

TEST(VideoTotalTest, TotalAndComparisonOnTheEdges) {
    struct Case {
        std::int32_t sum;
        long total;
        const char* comparison;
    };
    // The factor lies just under one sixth, so 600 comes to a hair less than 100 and is cut to 99;
    // rounding the product before the cut would make it 100. The percentage is taken from the
    // uncut value: 606 shows a total of 100 yet is 1.0% faster, 599 is 99.83 and so 0.2% slower,
    // and 600 reads as 0.0% slower.
    for (const Case& c : {
             Case{600, 99,
                  "This Video Card is 0.0% slower than a Matrox Impression Plus/220 4 MB VRAM"},
             Case{606, 100,
                  "This Video Card is 1.0% faster than a Matrox Impression Plus/220 4 MB VRAM"},
             Case{599, 99,
                  "This Video Card is 0.2% slower than a Matrox Impression Plus/220 4 MB VRAM"},
             Case{0, 0,
                  "This Video Card is 100.0% slower than a Matrox Impression Plus/220 4 MB VRAM"},
             Case{1200, 199,
                  "This Video Card is 100.0% faster than a Matrox Impression Plus/220 4 MB VRAM"},
         }) {
        const kx::VideoTotal t = kx::ComputeVideoTotal(c.sum);
        EXPECT_EQ(t.total, c.total) << c.sum;
        EXPECT_EQ(kx::VideoTotalLine(t),
                  "Total Video Score:  " + std::to_string(c.total) + " VideoMarks");
        EXPECT_EQ(kx::VideoComparisonLine(t), c.comparison) << c.sum;
    }
}

TEST(VideoTablesTest, LongAndShortTablesDifferOnlyWhereTheTestsDo) {
    // Entries 0 and 2 have different references in the two tables, so a score is meaningful only
    // with the table of the test that was run.
    EXPECT_EQ(kx::bindex2[0], 9153);
    EXPECT_EQ(kx::bindex3[0], 9948);
    EXPECT_EQ(kx::bindex2[2], 17182);
    EXPECT_EQ(kx::bindex3[2], 42180);
    EXPECT_EQ(kx::pixels1[2], 420);
    EXPECT_EQ(kx::pixels2[2], 850);
    // These four entries are shared by the short and the long test, so a change to one table has
    // to be made in the other too.
    for (int i : {1, 3, 4, 5}) {
        EXPECT_EQ(kx::bindex2[i], kx::bindex3[i]);
        EXPECT_EQ(kx::pixels1[i], kx::pixels2[i]);
    }
}

}  // namespace
