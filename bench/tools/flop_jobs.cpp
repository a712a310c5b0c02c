// kestrix-flopjobs: runs flops jobs one after another on the calling thread, in
// single-threaded passes of two as the test runs them, and prints for each job its time
// on the steady clock, its own thread's processor time over the same span, the steal
// time of its processor, its rating, the processor it ended on and where its working set
// was: the set's and each array's address modulo 4096, the mapping that held it (the C
// heap or a mapping of its own) and that mapping's transparent huge pages. With
// --reference each job is followed by a fixed register-only loop, timed alone, which
// shows whether a slow job met a slow processor. A summary follows: the distribution of
// job times (minimum, quartiles, maximum, a histogram in steps of 5 % of the fastest
// job) and the number of distinct ratings among the first 100 jobs.
//   kestrix-flopjobs [--jobs N] [--placement run|heap] [--reference] [--quiet]
//     run (the default): one pair of sets from work memory for all the passes, as a run
//       of the test takes them (kx::FlopWorkingSets).
//     heap: a fresh pair from the C heap for every pass.
//   Pin it from outside: taskset -c 10 kestrix-flopjobs
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/tools/help_option.h"
#include "main/engine/pass_frame.h"
#include "main/engine/run_mode.h"
#include "main/kernels/flops.h"
#include "platform/message_sink.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The steal field (clock ticks) of this processor's line in /proc/stat.
long StealOfThisCpu() {
    std::ifstream stat("/proc/stat");
    const std::string want = "cpu" + std::to_string(sched_getcpu()) + " ";
    std::string line;
    while (std::getline(stat, line)) {
        if (line.rfind(want, 0) != 0) continue;
        std::istringstream fields(line.substr(want.size()));
        long value[8] = {};
        for (long& v : value) fields >> v;
        return value[7];
    }
    return -1;
}

struct Mapping {
    std::string kind = "?";  // "heap", "anon" or the mapping's path
    long huge_kb = -1;       // AnonHugePages of the mapping
};

// The mapping of this process that holds `address`, from /proc/self/smaps.
Mapping MappingOf(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    Mapping found;
    while (std::getline(smaps, line)) {
        unsigned long lo = 0, hi = 0;
        char dash = 0;
        std::istringstream head(line);
        head >> std::hex >> lo >> dash >> hi;
        if (head && dash == '-' && line.find(':') > line.find(' ')) {
            if (inside) break;
            inside = at >= lo && at < hi;
            if (inside) {
                std::istringstream fields(line);
                std::string range, perms, offset, dev, inode, path;
                fields >> range >> perms >> offset >> dev >> inode >> path;
                found.kind = path.empty() ? "anon" : path == "[heap]" ? "heap" : path;
            }
            continue;
        }
        if (inside && line.rfind("AnonHugePages:", 0) == 0)
            found.huge_kb = std::atol(line.c_str() + 14);
    }
    return found;
}

unsigned Mod4k(const void* p) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) % 4096);
}

// A chain of dependent shifts and exclusive ors on one register: it touches no memory.
volatile std::uint64_t reference_sink = 0;
double ReferenceLoopMs() {
    const auto start = Clock::now();
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t i = 0; i < 20000000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
    }
    reference_sink = x;
    return Ms(Clock::now() - start);
}

// Times each job of a pass and notes which of the pass's jobs it was.
class JobClock : public kx::PassObserver {
  public:
    struct Job {
        std::uint32_t j;
        double ms, cpu_ms;
        long steal;
        unsigned rating;
        int cpu;
    };
    std::vector<Job> done;

    void Begins(std::uint32_t, bool) override {}
    kx::WorkerBody Watch(std::uint32_t j, kx::WorkerBody job) override {
        return [this, j, job] {
            const long steal = StealOfThisCpu();
            const double cpu = ThreadCpuMs();
            const auto start = Clock::now();
            job();
            const double ms = Ms(Clock::now() - start);
            done.push_back({j, ms, ThreadCpuMs() - cpu, StealOfThisCpu() - steal,
                            kx::FlopRunSoFar().latest_rating, sched_getcpu()});
        };
    }
    void ClockStarted() override {}
    void Released() override {}
    void ClockStopped() override {}
};

double Quantile(const std::vector<double>& sorted, double q) {
    const double at = q * static_cast<double>(sorted.size() - 1);
    const auto lo = static_cast<std::size_t>(at);
    const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - static_cast<double>(lo));
}

constexpr const char* kUsage =
    "Usage: kestrix-flopjobs [--jobs N] [--placement run|heap] [--reference] [--quiet]\n"
    "Runs N flops jobs (default 200) one after another on this thread and prints each\n"
    "one's time, processor time, steal time, rating, processor and working set, then a\n"
    "summary. run (the default) takes one pair of sets from work memory as a run does,\n"
    "heap a fresh pair from the C heap for every pass; --reference follows each job with\n"
    "a fixed register-only loop; --quiet prints the summary only. --help prints this.\n";

}  // namespace

int main(int argc, char** argv) {
    if (bench::AnswerHelp(argc, argv, kUsage)) return 0;
    int jobs = 200;
    bool heap = false, reference = false, quiet = false;
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (!std::strcmp(argv[i], "--jobs") && has_value)
            jobs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--placement") && has_value &&
                 !std::strcmp(argv[i + 1], "heap"))
            heap = true, ++i;
        else if (!std::strcmp(argv[i], "--placement") && has_value &&
                 !std::strcmp(argv[i + 1], "run"))
            heap = false, ++i;
        else if (!std::strcmp(argv[i], "--reference"))
            reference = true;
        else if (!std::strcmp(argv[i], "--quiet"))
            quiet = true;
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (jobs < 2) return 2;
    platform::InstallMessageSink(platform::StderrMessageSink);
    kx::SetMultiThreadedPasses(false);

    if (!quiet)
        std::printf(
            "job ms cpu_ms steal rating cpu set%%4k a%%4k aa%%4k b%%4k x%%4k ipvt%%4k mapping "
            "huge_kb%s\n",
            reference ? " reference_ms" : "");
    kx::FlopWorkingSets run_sets(2);
    if (!run_sets) return 1;
    JobClock clock;
    kx::SetPassObserver(&clock);
    std::vector<double> ms;
    std::vector<unsigned> ratings;
    int cursor = 1;
    while (static_cast<int>(ms.size()) < jobs) {
        std::unique_ptr<kx::FlopWorkingSet[]> heap_sets;
        kx::FlopWorkingSet* sets = run_sets.get();
        if (heap) {
            heap_sets = std::make_unique<kx::FlopWorkingSet[]>(2);
            sets = heap_sets.get();
        }
        clock.done.clear();
        if (kx::DoFlopPass(sets, &cursor) == kx::kFailedPass) return 1;
        const Mapping where = quiet ? Mapping{} : MappingOf(sets);
        for (const JobClock::Job& job : clock.done) {
            ms.push_back(job.ms);
            ratings.push_back(job.rating);
            const double reference_ms = reference ? ReferenceLoopMs() : 0.0;
            if (quiet) continue;
            const kx::FlopWorkingSet& w = sets[job.j];
            std::printf("%zu %.3f %.3f %ld %u %d %u %u %u %u %u %u %s %ld", ms.size() - 1, job.ms,
                        job.cpu_ms, job.steal, job.rating, job.cpu, Mod4k(&w), Mod4k(w.a),
                        Mod4k(w.aa), Mod4k(w.b), Mod4k(w.x), Mod4k(w.ipvt), where.kind.c_str(),
                        where.huge_kb);
            if (reference) std::printf(" %.3f", reference_ms);
            std::printf("\n");
        }
    }
    kx::SetPassObserver(nullptr);

    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf(
        "jobs=%zu placement=%s min_ms=%.3f q1_ms=%.3f median_ms=%.3f q3_ms=%.3f max_ms=%.3f\n",
        ms.size(), heap ? "heap" : "run", sorted.front(), Quantile(sorted, 0.25),
        Quantile(sorted, 0.5), Quantile(sorted, 0.75), sorted.back());
    const double width = sorted.front() * 0.05;
    std::vector<int> bins;
    for (double t : sorted) {
        const auto bin = static_cast<std::size_t>((t - sorted.front()) / width);
        if (bin >= bins.size()) bins.resize(bin + 1, 0);
        ++bins[bin];
    }
    for (std::size_t b = 0; b < bins.size(); ++b) {
        if (bins[b] == 0) continue;
        std::printf("hist %7.2f-%7.2f ms %4d %s\n", sorted.front() + width * static_cast<double>(b),
                    sorted.front() + width * static_cast<double>(b + 1), bins[b],
                    std::string(static_cast<std::size_t>(std::min(bins[b], 100)), '#').c_str());
    }
    const std::size_t first = std::min<std::size_t>(100, ratings.size());
    const std::set<unsigned> distinct(ratings.begin(),
                                      ratings.begin() + static_cast<std::ptrdiff_t>(first));
    std::printf("distinct_ratings=%zu of %zu jobs\n", distinct.size(), first);
    return 0;
}
