/*
 * Runs a test's entry one thread at a time and takes a score after each run, until the kept scores
 * agree closely enough or the runs are used up. The timed seconds and the half-interval sit in
 * unguarded globals that the next test clears, so they have to be read before it starts. Stop and
 * shutdown requests are looked at between runs, never during one.
 */
#include "main/engine/harness.h"

#include <cstdio>

#include "main/engine/confidence.h"
#include "main/engine/pass_frame.h"
#include "main/engine/progress.h"
#include "main/engine/run_mode.h"
#include "main/engine/run_stop.h"
#include "main/engine/support.h"
#include "main/engine/test_table.h"
#include "platform/message_sink.h"
#include "platform/threads.h"

namespace kx {

namespace {

std::vector<double> g_timed_seconds;
double g_half_interval = 0.0;

// Runs the test's entry on a new thread at below-normal priority and waits for it.
// False when the thread could not be created (the box has then been shown).
bool RunTestOnce(int fid) {
    TestEntry entry = funcpointer[fid];
    platform::GatedThread run = platform::GatedThread::Create([entry] {
        if (entry) entry();
    });
    if (!run.valid()) {
        platform::ShowMessage("Operation Failed!", "Thread Exception",
                              platform::MessageIcon::Warning);
        NoteTestAborted();
        return false;
    }
    // Forgotten before the thread is let go, so a run that times nothing leaves a negative value
    // and adds no entry, instead of repeating the previous run's seconds.
    ForgetTimedSeconds();
    run.SetBelowNormalPriority();
    run.Release();
    run.Join();
    if (run.failed()) {  // the guard has shown what the entry threw
        NoteTestAborted();
        return false;
    }
    if (const double seconds = LatestTimedSeconds(); seconds >= 0.0)
        g_timed_seconds.push_back(seconds);
    return true;
}

}  // namespace

std::string ProgressTitle(const char* caption, float percent) {
    char title[256];
    // The 0.1 makes up for float rounding before the cast truncates: 0.29f times 100 is just under
    // 29 and would print as 28.
    std::snprintf(title, sizeof title, "%s - %d%% finished", caption,
                  static_cast<int>(static_cast<double>(percent) * 100.0 + 0.1));
    return title;
}

const std::vector<double>& TimedSecondsOfRuns() {
    return g_timed_seconds;
}

double LatestHalfInterval() {
    return g_half_interval;
}

int bench_with_confidence(const RunMode& mode, float percent, int fid, double* mean, double* stdev,
                          std::uint32_t* numtries, int next) {
    g_timed_seconds.clear();
    g_half_interval = 0.0;
    if (fid < 0 || fid >= kNumTests) return 0;
    SetPassThreading(mode);
    globalpercent = percent;
    OpenProgressWindow(ProgressTitle(ftestnames[fid], 0.0f));

    // The kept scores: one run's (short test), or the five the confidence is judged on.
    double kept_scores[5] = {};
    const int iscore = mode.long_test() ? 5 : 1;
    for (int i = 0; i < iscore; ++i) {
        if (FatalShutdownRequested() || StopAtSafePoint() || !RunTestOnce(fid)) return 0;
        kept_scores[i] = getscore(fid);
    }
    if (FatalShutdownRequested() || StopAtSafePoint()) return 0;

    // A short test leaves *numtries as the caller set it.
    if (iscore == 1) {
        calc_confidence(kept_scores, &g_half_interval, mean, stdev, iscore);
    } else {
        *numtries = 5;
        // False after a new score that replaced nothing: the kept set is unchanged, so judging it
        // again would give the same answer.
        bool judge = true;
        for (;;) {
            if (judge) {
                calc_confidence(kept_scores, &g_half_interval, mean, stdev, iscore);
                // Identical scores are confident even when their mean is 0.
                if (g_half_interval == 0.0 || g_half_interval / *mean <= 0.05) break;
            }
            // Checked after the judging, so the tenth score still counts.
            if (*numtries == 10) {
                MinimiseHeap();
                return -1;
            }
            if (StopAtSafePoint() || !RunTestOnce(fid)) return 0;
            if (FatalShutdownRequested() || StopAtSafePoint()) return 0;
            *numtries += 1;
            double newscore = getscore(fid);
            double half, smean, sdev;
            judge = seek_confidence(kept_scores, newscore, &half, &smean, &sdev, iscore) != 0;
        }
    }

    MinimiseHeap();
    // kNumTests itself is accepted, as ftestnames has a closing caption there; fid + 1 reaches it
    // after the last test.
    if (next < 0 || next > kNumTests) next = fid + 1;
    SetProgressCaption(ProgressTitle(ftestnames[next], percent));
    return 0;
}

}  // namespace kx
