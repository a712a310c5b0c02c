// history_store_runs ADDRESS COUNT HOST: stores COUNT sample runs of host HOST in the
// results database at ADDRESS, one after the other, and prints the id of each on a
// line of its own. Several of these at once are the concurrent writers of the tests.
// history_store_runs ADDRESS fleet: stores the sample fleet's runs instead (a page to
// look at). Exit status 0 when every run was stored, 1 at the first that was not, 2 for
// usage.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/sample_runs.h"
#include "main/history/results_database.h"

int main(int argc, char** argv) {
    const bool fleet = argc == 3 && std::string(argv[2]) == "fleet";
    if (argc != 4 && !fleet) {
        std::fprintf(stderr, "usage: %s ADDRESS COUNT HOST | %s ADDRESS fleet\n", argv[0], argv[0]);
        return 2;
    }
    std::vector<history::StoredRun> runs;
    if (fleet) {
        runs = kxtest::SampleFleet();
    } else {
        for (int i = 0; i < std::atoi(argv[2]); ++i)
            runs.push_back(kxtest::SampleRun(argv[3], 1000 + i));
    }
    std::string error;
    auto db = history::ResultsDatabase::Open(argv[1], &error);
    if (!db) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto id = db->Store(runs[i], &error);
        if (!id) {
            std::fprintf(stderr, "run %zu: %s\n", i, error.c_str());
            return 1;
        }
        std::printf("%lld\n", static_cast<long long>(*id));
        std::fflush(stdout);
    }
    return 0;
}
