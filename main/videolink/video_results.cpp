/*
 * Turns the timing record left by the exchange with the video program into six result lines, a
 * total and a comparison with the reference card. DoVideoInput handles one test per call and reads
 * the shared `times`, so a record must have been received before. Test 0 has to come first,
 * because it overwrites the caller's sum where the later tests add to it. The finished sum goes
 * through ComputeVideoTotal, whose untruncated value then decides the comparison.
 */
#include "main/videolink/video_results.h"

#include "main/engine/report_lines.h"
#include "main/engine/results_text.h"
#include "main/engine/run_results.h"
#include "main/videolink/video_exchange.h"

namespace kx {

// Only entries 0 and 2 differ between the short and the long table (9153 and 9948, 17182 and
// 42180).
const std::int32_t bindex2[6] = {9153, 7825, 17182, 24125, 23083, 36242};
const std::int32_t bindex3[6] = {9948, 7825, 42180, 24125, 23083, 36242};
const std::int32_t pixels1[6] = {1250, 200, 420, 2000, 200, 170};
const std::int32_t pixels2[6] = {1250, 200, 850, 2000, 200, 170};

// An index outside 0..5 yields 0, which VideoScore and RateSeconds treat like a test that did not
// run.
std::int64_t VideoDuration(const TIMES& r, int i) {
    switch (i) {
        case 0:
            return r.elapsed1;
        case 1:
            return r.elapsed2;
        case 2:
            return r.elapsed3;
        case 3:
            return r.elapsed4;
        case 4:
            return r.elapsed5;
        case 5:
            return r.elapsed6;
        default:
            return 0;
    }
}

// With ref 7825 and e 15650000 the duration is 15650 ms and the score 50: twice the reference time
// halves the score. The guard also keeps a zero duration out of the division.
long VideoScore(std::int32_t ref, std::int64_t e) {
    if (e <= 0) return 0;
    const long double ms = static_cast<long double>(e) / 1000.0L;
    const long double score = static_cast<long double>(ref) / ms * 100.0L;
    return static_cast<long>(score);
}

long double RateSeconds(std::int64_t e) {
    if (e <= 0) return 0.0L;
    return static_cast<long double>(e) / 1000000.0L;
}

namespace {

// Each test's name and the label of its rate: figures, screens, lines and so on drawn
// per second.
struct VideoTestText {
    const char* name;
    const char* drawn;
};
constexpr VideoTestText kVideoTests[6] = {
    {"Figure Drawing Test", "figures drawn per second"},
    {"Font Scrolling Test", "screens drawn per second"},
    {"Line/Arc Drawing Test", "lines drawn per second"},
    {"BMP Drawing Test", "BMPs drawn per second"},
    {"Window Invocation Test", "windows drawn per second"},
    {"3-D Rendering Test", "3-D renders per second"},
};

}  // namespace

long VideoItems(int i, const TIMES& r, long vidtest) {
    // The figure and line tests count what they drew; the others draw a fixed number.
    return i == 0 ? r.rectcount1 : i == 2 ? r.rectcount2 : vidtest;
}

// For test 1 with vidtest 200 and a duration of 7825000 microseconds this is 200 / 7.825, about
// 25.56 per second. The zero from RateSeconds is caught before it can become a divisor.
long double VideoRate(int i, const TIMES& r, long vidtest) {
    const long double secs = RateSeconds(VideoDuration(r, i));
    if (secs <= 0) return 0.0L;
    const long double items = VideoItems(i, r, vidtest);
    return items / secs;
}

// With no decimals the rate is truncated, not rounded: 25.56 prints as 25. Otherwise it prints
// with one rounded decimal, 25.6.
std::string VideoRateText(int i, const TIMES& r, long vidtest) {
    const long double rate = VideoRate(i, r, vidtest);
    return VideoRateDecimals(i) == 0 ? std::to_string(static_cast<long>(rate))
                                     : Format("%.1f", static_cast<double>(rate));
}

std::string VideoLine(int i, const TIMES& r, long vidtest, long score) {
    if (i < 0 || i > 5) return {};
    return Format("%d.) %s:  %s %s; Score:  %ld", i + 1, kVideoTests[i].name,
                  VideoRateText(i, r, vidtest).c_str(), kVideoTests[i].drawn, score);
}

// `scores` is not a score: it is passed to VideoScore as the reference duration in milliseconds.
void DoVideoInput(std::int32_t& sum, int i, long vidtest, long scores) {
    if (i < 0 || i > 5) return;
    const long score = VideoScore(static_cast<std::int32_t>(scores), VideoDuration(times, i));
    // The addition is done unsigned, so an overflowing sum wraps instead of being undefined
    // behaviour.
    if (i == 0)
        sum = static_cast<std::int32_t>(score);
    else
        sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) +
                                        static_cast<std::uint32_t>(score));
    passtring(VideoLine(i, times, vidtest, score));
    VideoTestResult test;
    test.test = i + 1;
    test.name = kVideoTests[i].name;
    test.unit = kVideoTests[i].drawn;
    test.duration_ms = static_cast<double>(VideoDuration(times, i)) / 1000.0;
    test.items = VideoItems(i, times, vidtest);
    test.rate = static_cast<double>(VideoRate(i, times, vidtest));
    test.rate_decimals = VideoRateDecimals(i);
    test.rate_text = VideoRateText(i, times, vidtest);
    test.score = score;
    RecordVideoTest(std::move(test));
}

// A sum of 1000 gives a total of 166, while v keeps about 166.67. The factor is rounded to double
// before it is widened, so changing its type can shift totals that lie close to a whole number.
VideoTotal ComputeVideoTotal(std::int32_t sum) {
    const double sixth = 0.16666666666666666;
    long double v = static_cast<long double>(sum) * static_cast<long double>(sixth);
    return {static_cast<long>(v), v};
}

std::string VideoTotalLine(const VideoTotal& t) {
    return Format("Total Video Score:  %ld VideoMarks", t.total);
}

// Equality counts as faster, with a difference of 0. The percent is never negative, since the
// direction is carried by the flag alone.
VideoComparison CompareVideoTotal(const VideoTotal& t) {
    const long double reference = totalscore;
    if (t.v >= reference) return {true, static_cast<double>(t.v - reference)};
    return {false, static_cast<double>(reference - t.v)};
}

// A difference under 0.05 prints as 0.0%, still with the word that the untruncated verdict chose.
std::string VideoComparisonLine(const VideoTotal& t) {
    const VideoComparison c = CompareVideoTotal(t);
    return Format(
        c.faster ? "This Video Card is %.1f%% faster than a Matrox Impression Plus/220 4 MB VRAM"
                 : "This Video Card is %.1f%% slower than a Matrox Impression Plus/220 4 MB VRAM",
        c.percent);
}

}  // namespace kx
