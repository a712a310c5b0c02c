// Eight programs storing runs into one database at the same time, the first of them
// also creating its schema: no run is lost, none is stored twice, no id is given twice.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>

#include "history/history_fixture.h"

namespace {

using kxtest::Backend;
using kxtest::FreshDatabase;

// Together these fix the totals checked at the end: 8 writers times 40 runs is 320 runs.
constexpr int kWriters = 8;
constexpr int kRunsEach = 40;

class ConcurrentWritersTest : public ::testing::TestWithParam<Backend> {};

// Starts the writer program with its output in `out`; its pid.
pid_t StartWriter(const std::string& address, const std::string& host,
                  const std::filesystem::path& out) {
    // execv takes pointers to mutable characters, so each argument is copied into a local string
    // that outlives the call. The copies are made before the fork, and the child inherits them.
    std::string program = HISTORY_STORE_RUNS_PATH, count = std::to_string(kRunsEach);
    std::string address_arg = address, host_arg = host, out_path = out.string();
    char* argv[] = {program.data(), address_arg.data(), count.data(), host_arg.data(), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string err_path = out_path + ".err";
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit ends the child without running the exit handlers or flushing the stdio buffers it
        // inherited from the test process. The two codes tell a failed open (125) from a failed
        // execv (127), and the parent sees either as a failed writer.
        if (fd < 0 || err < 0) ::_exit(125);
        ::dup2(fd, 1);
        ::dup2(err, 2);
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    return pid;
}

// Gives an empty string when the file can't be opened, so it can be used freely in failure
// messages.
std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_P(ConcurrentWritersTest, EightWritersLoseNoRunAndRepeatNoId) {
    FreshDatabase database(GetParam());  // not opened yet: the writers make its schema
    if (!database.usable()) GTEST_SKIP() << database.skip_reason();
    // The process id and backend name keep the output files of different test processes and
    // backends apart.
    const auto outputs =
        std::filesystem::temp_directory_path() /
        ("kx-writers-" + std::to_string(::getpid()) + "-" + kxtest::BackendName({GetParam(), 0}));
    std::filesystem::create_directories(outputs);

    std::vector<pid_t> writers;
    // All writers are started before any is waited for; waiting inside this loop would run them
    // one after another.
    for (int w = 0; w < kWriters; ++w)
        writers.push_back(StartWriter(database.address_text(), "writer-" + std::to_string(w),
                                      outputs / std::to_string(w)));
    std::map<std::string, std::set<std::int64_t>> ids_of;
    std::set<std::int64_t> all_ids;
    // Waiting in start order can't stall a writer that finishes early, because its output goes to
    // files and not to a pipe that could fill.
    for (int w = 0; w < kWriters; ++w) {
        int status = 0;
        ASSERT_EQ(::waitpid(writers[w], &status, 0), writers[w]);
        const auto out = outputs / std::to_string(w);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "writer " << w << ": " << Contents(out.string() + ".err");
        std::ifstream in(out);
        auto& mine = ids_of["writer-" + std::to_string(w)];
        // Reading stops at the end or at the first text that isn't a number, so cut-off output
        // shows up in the count below.
        for (long long id; in >> id;) {
            EXPECT_TRUE(mine.insert(id).second) << "id " << id << " given twice to writer " << w;
            EXPECT_TRUE(all_ids.insert(id).second) << "id " << id << " given to two writers";
        }
        EXPECT_EQ(mine.size(), std::size_t(kRunsEach)) << "writer " << w;
    }
    std::filesystem::remove_all(outputs);

    auto db = database.Open();
    ASSERT_TRUE(db);
    std::string error;
    const auto listed = db->List("", 0, &error);
    ASSERT_TRUE(listed) << error;
    EXPECT_EQ(listed->size(), std::size_t(kWriters * kRunsEach));
    for (const auto& [host, ids] : ids_of) {
        const auto runs = db->List(host, 0, &error);
        ASSERT_TRUE(runs) << error;
        // A set hides repeats, so a run listed twice is caught by the total of 320 above, not
        // here.
        std::set<std::int64_t> stored;
        for (const auto& run : *runs) stored.insert(run.id);
        EXPECT_EQ(stored, ids) << host;
    }
    kxtest::RawConnection raw(database);
    ASSERT_TRUE(raw.ok()) << raw.error();
    // The expected rows follow the fixture's sample run: with 3 tests in it, 320 runs would need
    // 960 rows.
    const std::int64_t tests_per_run = std::int64_t(kxtest::SampleRun("x", 0).tests.size());
    EXPECT_EQ(raw.Number("SELECT count(*) FROM run_tests"), kWriters * kRunsEach * tests_per_run);
    // One row must remain even though several writers may have found no schema at the start.
    EXPECT_EQ(raw.Number("SELECT count(*) FROM schema_version"), 1);
}

INSTANTIATE_TEST_SUITE_P(Drivers, ConcurrentWritersTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         kxtest::BackendName);

}  // namespace
