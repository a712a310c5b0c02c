// kestrix-history-bench: times the results database. Stores RUNS sample runs (a
// whole-suite run each: nineteen test rows, a report, a message) one at a time, each in
// its own transaction as the program stores a run, then lists them all and lists the
// newest ten of one host. Prints key=value lines: the median and 90th percentile of a
// store over the first 200 runs and over the last 200, the median of five listings of
// every run, of five listings of ten, and of five shows of one run (milliseconds).
// Usage: kestrix-history-bench --sqlite FILE [RUNS] | --postgres [RUNS]
//        (--postgres starts a server of its own, with fsync on, in a folder under /tmp)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/tools/help_option.h"
#include "fixtures/postgres_server.h"
#include "fixtures/sample_runs.h"
#include "main/history/results_database.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(
        values.size() - 1, static_cast<std::size_t>(std::lround(p * double(values.size() - 1))));
    return values[at];
}

template <typename F>
double MedianOfFive(F&& f) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        if (!f()) return -1.0;
        times.push_back(Ms(Clock::now() - start));
    }
    return Percentile(times, 0.5);
}

constexpr const char* kUsage =
    "Usage: kestrix-history-bench --sqlite FILE [RUNS] | --postgres [RUNS]\n"
    "Stores RUNS sample runs (default 10000, at least 400) in the results database, one\n"
    "transaction each, lists them and shows one, and prints the times as key=value lines\n"
    "(milliseconds). --postgres starts a server of its own in a folder under /tmp.\n"
    "--help prints this and ends.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (bench::AnswerHelp(argc, argv, kUsage)) return 0;
    if (argc < 2) return Usage();
    const std::string kind = argv[1];
    std::string address;
    int next = 2;
    std::unique_ptr<kxtest::ScratchPostgres> server;
    if (kind == "--sqlite" && argc >= 3) {
        address = argv[2];
        next = 3;
    } else if (kind == "--postgres") {
        kxtest::ScratchPostgres::Settings settings;
        settings.durable = true;
        server = std::make_unique<kxtest::ScratchPostgres>(settings);
        if (!server->ready()) {
            std::fprintf(stderr, "no PostgreSQL server: %s\n", server->reason().c_str());
            return 1;
        }
        address = server->Url("postgres");
    } else {
        return Usage();
    }
    const int runs = argc > next ? std::atoi(argv[next]) : 10000;
    if (runs < 400) return Usage();

    std::string error;
    auto db = history::ResultsDatabase::Open(address, &error);
    if (!db) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<double> store_ms;
    std::int64_t last_id = 0;
    for (int i = 0; i < runs; ++i) {
        // Ten hosts taking turns, each run a second after the one before.
        const auto run = kxtest::SampleRun("host-" + std::to_string(i % 10),
                                           1700000000000 + 1000LL * i, 1.0 + i * 1e-6);
        const auto start = Clock::now();
        const auto id = db->Store(run, &error);
        store_ms.push_back(Ms(Clock::now() - start));
        if (!id) {
            std::fprintf(stderr, "run %d: %s\n", i, error.c_str());
            return 1;
        }
        last_id = *id;
    }
    const std::vector<double> first(store_ms.begin(), store_ms.begin() + 200);
    const std::vector<double> last(store_ms.end() - 200, store_ms.end());
    std::size_t listed = 0;
    const double list_all = MedianOfFive([&] {
        const auto all = db->List("", 0, &error);
        listed = all ? all->size() : 0;
        return all.has_value();
    });
    const double list_ten = MedianOfFive([&] {
        const auto ten = db->List("host-3", 10, &error);
        return ten.has_value() && ten->size() == 10;
    });
    const double show = MedianOfFive([&] { return db->Show(last_id, &error).has_value(); });
    if (list_all < 0 || list_ten < 0 || show < 0 || listed != std::size_t(runs)) {
        std::fprintf(stderr, "reading back failed: %s\n", error.c_str());
        return 1;
    }
    std::printf(
        "runs=%d store_first200_median_ms=%.3f store_first200_p90_ms=%.3f "
        "store_last200_median_ms=%.3f store_last200_p90_ms=%.3f list_all_ms=%.1f "
        "list_ten_of_host_ms=%.3f show_one_ms=%.3f\n",
        runs, Percentile(first, 0.5), Percentile(first, 0.9), Percentile(last, 0.5),
        Percentile(last, 0.9), list_all, list_ten, show);
    return 0;
}
