/*
 * Runs the video part of a benchmark run: checks the screen size, has the six tests timed, then
 * turns the timing record into report lines and a total. VideoBranch starts the timing through the
 * function given to SetVideoExchange or, without one, through StartProcess, and afterwards looks
 * at RecordReceived and `times` for the outcome. A run that starts here ends in RecordVideoTotal
 * or, by way of EndedEarly, in RecordVideoEndedEarly. One mutex guards both installable functions.
 */
#include "main/videolink/video_branch.h"

#include <mutex>
#include <string>

#include "main/engine/report_lines.h"
#include "main/engine/results_text.h"
#include "main/engine/run_mode.h"
#include "main/engine/run_results.h"
#include "main/engine/run_stop.h"
#include "main/videolink/video_exchange.h"
#include "main/videolink/video_results.h"
#include "platform/message_sink.h"

namespace kx {
namespace {

std::mutex g_source_mutex;
std::function<ScreenSize()> g_screen_source;
std::function<void(int long_test_switch)> g_exchange;

ScreenSize PrimaryScreenSize() {
    // The source is called with the lock held, so it must not call either setter: std::mutex
    // cannot be locked twice by one thread.
    std::lock_guard lock(g_source_mutex);
    return g_screen_source ? g_screen_source() : ScreenSize{};
}

// The long test's tables for any non-zero switch.
void WriteResultsAndTotal(const RunMode& mode, int empty_lines) {
    const bool long_tables = mode.long_test_switch != 0;
    const std::int32_t* pixels = long_tables ? pixels2 : pixels1;
    const std::int32_t* refs = long_tables ? bindex3 : bindex2;
    std::int32_t sum = 0;
    // Test i is paired with entry i of both tables, so the two must come from the same test
    // length.
    for (int i = 0; i < 6; ++i) DoVideoInput(sum, i, pixels[i], refs[i]);
    for (int k = 0; k < empty_lines; ++k) output_string("");
    const std::string stars(78, '*');
    const VideoTotal total = ComputeVideoTotal(sum);
    output_string(stars);
    output_string(VideoTotalLine(total));
    output_string(VideoComparisonLine(total));
    output_string(stars);
    const VideoComparison comparison = CompareVideoTotal(total);
    RecordVideoTotal({sum, total.total, static_cast<double>(total.v),
                      ComparisonOf(comparison.faster, comparison.percent)});
}

// Returns false so that VideoBranch can leave with one statement that both records the reason and
// marks the test aborted.
bool EndedEarly(std::string why) {
    RecordVideoEndedEarly(std::move(why));
    NoteTestAborted();
    return false;
}

std::string TooSmall(const ScreenSize& screen) {
    return Format("the screen is %dx%d, smaller than 1024x768", screen.width, screen.height);
}

// The resolution check of CheckVideoResolution, telling the size it found.
bool CheckResolution(ScreenSize* seen) {
    // Handed out before the check, because TooSmall needs the size precisely when the check fails.
    const ScreenSize screen = PrimaryScreenSize();
    *seen = screen;
    // Both sides must reach the minimum: 1280x720 is refused for its height.
    if (screen.width >= 1024 && screen.height >= 768) return true;
    platform::ShowMessage("Need at least 1024x768 video resolution for this test!", "Exception",
                          platform::MessageIcon::Error);
    platform::ShowMessage(Format("Your's is set at %dx%d.", screen.width, screen.height),
                          "Exception", platform::MessageIcon::Information);
    return false;
}

const char* Announcement(const RunMode& mode) {
    return mode.long_test() ? "Performing Long Video Test..." : "Performing Short Video Test...";
}

}  // namespace

void SetVideoExchange(std::function<void(int long_test_switch)> exchange) {
    std::lock_guard lock(g_source_mutex);
    g_exchange = std::move(exchange);
}

void SetScreenSizeSource(std::function<ScreenSize()> source) {
    std::lock_guard lock(g_source_mutex);
    g_screen_source = std::move(source);
}

// Failure shows the same two message boxes as in a run.
bool CheckVideoResolution() {
    ScreenSize seen;
    return CheckResolution(&seen);
}

bool VideoBranch(const RunMode& mode, bool whole_suite) {
    // Comes before the resolution check, as even a refused run records why it ended.
    StartVideoResults(mode.long_test());
    ScreenSize screen;
    // On its own, a refused test leaves no announcement in the report; within the whole suite the
    // announcement is printed before the check.
    if (!whole_suite) {
        if (!CheckResolution(&screen)) return EndedEarly(TooSmall(screen));
        output_string("");
        output_string(Announcement(mode));
        output_string("");
    } else {
        output_string("");
        output_string(Announcement(mode));
        if (!CheckResolution(&screen)) return EndedEarly(TooSmall(screen));
        output_string("");
    }
    std::function<void(int long_test_switch)> exchange;
    {
        // Copied out so that the exchange runs without the lock; otherwise the setters and the
        // screen size query would wait until it finished.
        std::lock_guard lock(g_source_mutex);
        exchange = g_exchange;
    }
    if (exchange)
        exchange(mode.long_test_switch);
    else
        StartProcess(mode.long_test_switch);
    // A stop request is looked at only when no record came, so a test that did finish is still
    // reported.
    if (!RecordReceived() && StopAtSafePoint()) return EndedEarly("the run was stopped");
    // An exchange that failed leaves the last good record in `times`; it is not
    // reported as this test's result.
    if (!RecordReceived() || times.elapsed1 == 0) {
        // Also reached when a record arrived with 0 microseconds for figure drawing.
        output_string("Test aboarted!");
        return EndedEarly("no timing record was received from the video program (Test aboarted!)");
    }
    WriteResultsAndTotal(mode, whole_suite ? 1 : 2);
    return true;
}

}  // namespace kx
