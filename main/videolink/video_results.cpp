#include "main/videolink/video_results.h"

#include "main/engine/report_lines.h"
#include "main/engine/results_text.h"
#include "main/videolink/video_exchange.h"

namespace kx {

const std::int32_t bindex2[6] = {9153, 7825, 17182, 24125, 23083, 36242};
const std::int32_t bindex3[6] = {9948, 7825, 42180, 24125, 23083, 36242};
const std::int32_t pixels1[6] = {1250, 200, 420, 2000, 200, 170};
const std::int32_t pixels2[6] = {1250, 200, 850, 2000, 200, 170};

std::int32_t videoglobal = 0;

std::int32_t VideoDuration(const TIMES& r, int i) {
    switch (i) {
        case 0: return r.elapsed1;
        case 1: return r.elapsed2;
        case 2: return r.elapsed3;
        case 3: return r.elapsed4;
        case 4: return r.elapsed5;
        case 5: return r.elapsed6;
        default: return 0;
    }
}

long VideoScore(std::int32_t ref, std::int32_t e) {
    if (e <= 0) return 0;
    long double score = static_cast<long double>(ref) / static_cast<long double>(e) * 100.0L;
    return static_cast<long>(score);
}

long double RateSeconds(std::int32_t e) {
    if (e <= 0) return 0.0L;
    long secs = static_cast<long>(e * 0.001);
    if (secs > 0) return static_cast<long double>(secs);
    return static_cast<long double>(e) * 0.001L;
}

std::string VideoLine(int i, const TIMES& r, long vidtest, long score) {
    const long double secs = RateSeconds(VideoDuration(r, i));
    auto per_second = [&](long double items) -> long double { return secs > 0 ? items / secs : 0.0L; };
    switch (i) {
        case 0:
            return Format("1.) Figure Drawing Test:  %ld figures drawn per second; Score:  %ld",
                          static_cast<long>(per_second(r.rectcount1)), score);
        case 1:
            return Format("2.) Font Scrolling Test:  %.1f screens drawn per second; Score:  %ld",
                          static_cast<double>(per_second(vidtest)), score);
        case 2:
            return Format("3.) Line/Arc Drawing Test:  %ld lines drawn per second; Score:  %ld",
                          static_cast<long>(per_second(r.rectcount2)), score);
        case 3:
            return Format("4.) BMP Drawing Test:  %.1f BMPs drawn per second; Score:  %ld",
                          static_cast<double>(per_second(vidtest)), score);
        case 4:
            return Format("5.) Window Invocation Test:  %.1f windows drawn per second; Score:  %ld",
                          static_cast<double>(per_second(vidtest)), score);
        case 5:
            return Format("6.) 3-D Rendering Test:  %.1f 3-D renders per second; Score:  %ld",
                          static_cast<double>(per_second(vidtest)), score);
        default:
            return {};
    }
}

void DoVideoInput(int i, long vidtest, long scores) {
    if (i < 0 || i > 5) return;
    const long score = VideoScore(static_cast<std::int32_t>(scores), VideoDuration(times, i));
    if (i == 0)
        videoglobal = static_cast<std::int32_t>(score);
    else
        videoglobal = static_cast<std::int32_t>(static_cast<std::uint32_t>(videoglobal) +
                                                static_cast<std::uint32_t>(score));
    passtring(VideoLine(i, times, vidtest, score));
}

VideoTotal ComputeVideoTotal(std::int32_t sum) {
    const double sixth = 0.16666666666666666;
    long double v = static_cast<long double>(sum) * static_cast<long double>(sixth);
    return {static_cast<long>(v), v};
}

std::string VideoTotalLine(const VideoTotal& t) {
    return Format("Total Video Score:  %ld VideoMarks", t.total);
}

std::string VideoComparisonLine(const VideoTotal& t) {
    const long double reference = totalscore;
    if (t.v >= reference)
        return Format("This Video Card is %.1f%% faster than a Matrox Impression Plus/220 4 MB VRAM",
                      static_cast<double>(t.v - reference));
    return Format("This Video Card is %.1f%% slower than a Matrox Impression Plus/220 4 MB VRAM",
                  static_cast<double>(reference - t.v));
}

}  // namespace kx
