// history_store_runs ADDRESS COUNT HOST: stores COUNT sample runs of host HOST in the
// results database at ADDRESS, one after the other, and prints the id of each on a
// line of its own. Several of these at once are the concurrent writers of the tests.
// Exit status 0 when every run was stored, 1 at the first that was not, 2 for usage.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fixtures/sample_runs.h"
#include "main/history/results_database.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ADDRESS COUNT HOST\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[2]);
    std::string error;
    auto db = history::ResultsDatabase::Open(argv[1], &error);
    if (!db) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        const auto id = db->Store(kxtest::SampleRun(argv[3], 1000 + i), &error);
        if (!id) {
            std::fprintf(stderr, "run %d: %s\n", i, error.c_str());
            return 1;
        }
        std::printf("%lld\n", static_cast<long long>(*id));
        std::fflush(stdout);
    }
    return 0;
}
