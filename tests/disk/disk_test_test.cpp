// The disk test on real files on real filesystems: a full run, each failure path with
// its boxes, codes and lines, and never a test file (or a touched user file) left.
#include "main/disk/disk_test.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "main/disk/disk_figures.h"
#include "main/disk/drive_table.h"
#include "main/engine/progress.h"
#include "main/engine/report_lines.h"
#include "main/engine/run_mode.h"
#include "main/engine/run_results.h"
#include "main/engine/suite_runner.h"
#include "platform/beep.h"
#include "platform/drives.h"
#include "scratch_mounts.h"
#include "support/engine_fixture.h"

namespace {

using platform::Message;
using platform::MessageIcon;
namespace fs = kxtest::fs;

// The test file's name is sampled inside the observer callback because it exists only while a pass
// runs: once a run returns, TestFileName() is empty again, so a test could not ask for it
// afterwards.
struct ProgressRecord {
    kx::ProgressEvent event;
    std::string caption;
    float percent;
    std::string file;  // the test file's name at that moment
};

// Runs the disk test against directories that stand in for drives. UseDrives() installs a drive
// source and fills chosen_drives, the test then runs the engine, and the hooks set here collect
// beeps and progress events to compare with the report. The beeper, observer, drive source and
// HOME belong to the whole process, so TearDown() has to put them back for the tests that follow.
class DiskTestTest : public kxtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The lambda captures this, so it must be uninstalled before the fixture dies; the
        // returned previous beeper is kept for that.
        previous_beeper_ = platform::InstallBeeper([this] { ++beeps; });
        kx::SetProgressObserver(
            [this](kx::ProgressEvent e, const std::string& caption, float percent) {
                progress.push_back({e, caption, percent, kx::TestFileName()});
            });
        const char* home = std::getenv("HOME");
        // Copied into a string because a later setenv may invalidate the pointer from getenv. The
        // optional keeps an unset HOME apart from an empty one, so TearDown() knows whether to set
        // it or unset it.
        saved_home_ = home ? std::optional<std::string>(home) : std::nullopt;
    }
    void TearDown() override {
        // The hooks that capture this are detached first and the base class is torn down last, the
        // reverse of SetUp().
        kx::SetProgressObserver(nullptr);
        platform::InstallBeeper(previous_beeper_);
        kx::InstallDriveSource(nullptr);
        if (saved_home_)
            ::setenv("HOME", saved_home_->c_str(), 1);
        else
            ::unsetenv("HOME");
        EngineTest::TearDown();
    }
    // These roots are the fixed drives; drive 0 is chosen, and any further ones listed.
    void UseDrives(const std::vector<std::string>& roots, const std::vector<int>& chosen = {0}) {
        std::vector<platform::LogicalDrive> drives;
        for (const auto& root : roots) drives.push_back({root, "test", platform::DriveKind::Fixed});
        // The enumeration sorts nothing: the source's order is the table's order.
        kx::InstallDriveSource([drives] { return drives; });
        // Zero loops measures nothing but enumerates the drives, which rebuilds the table from the
        // source just installed. The source must therefore be in place before this call.
        kx::DoDiskBench(0);
        chosen_drives.fill(false);
        // The values in chosen are positions in the table, so {0, 2} with three roots selects the
        // first and the third.
        for (int k : chosen) chosen_drives[static_cast<std::size_t>(k)] = true;
        // Enumerating can itself write lines to the report. Dropping them lets tests expect their
        // first line at index 0.
        szGreetingClear();
    }
    static void szGreetingClear() { kx::szGreeting().Clear(); }
    int Count(kx::ProgressEvent e) const {
        int n = 0;
        for (const auto& p : progress) n += p.event == e;
        return n;
    }

    kx::DriveChoice chosen_drives = kx::kFirstDriveOnly;  // what UseDrives chose
    int beeps = 0;
    std::vector<ProgressRecord> progress;

  private:
    platform::Beeper previous_beeper_;
    std::optional<std::string> saved_home_;
};

// Group 1 is the printed figure and group 2 the drive's root. The character class admits
// exponents, so a figure such as 1.2e+03 matches too.
const std::regex kCached(R"(Cached I/O performance is: ([0-9.e+]+) Megabytes/sec for drive (.*))");
const std::regex kUncached(
    R"(Uncached I/O performance is: ([0-9.e+]+) Megabytes/sec for drive (.*))");
const std::regex kFallback(R"(Drive (.*) refuses uncached file access: .*)");

// Checks the lines of one measured drive from `at` on; returns the index after them.
std::size_t ExpectMeasuredDrive(const std::vector<std::string>& lines, std::size_t at,
                                const std::string& root, const char* heading) {
    // A match holds iterators into the string it was made from, so it is valid only while the
    // lines stay unchanged. They are taken by const reference and outlive it.
    std::smatch m;
    // A report that ends early, or a line that is not the one expected, is a failure of
    // its own; nothing is read past it.
    if (lines.size() < at + 10) {
        ADD_FAILURE() << "the report ends after " << lines.size() << " lines, the drive's from "
                      << at;
        // Returning the end of the report makes a following call for another drive stop at its own
        // length check instead of matching lines at a wrong offset.
        return lines.size();
    }
    EXPECT_EQ(lines.at(at), "");
    EXPECT_EQ(lines.at(at + 1), heading);
    if (!std::regex_match(lines.at(at + 2), m, kCached)) {
        ADD_FAILURE() << "not the cached line: " << lines.at(at + 2);
        return lines.size();
    }
    EXPECT_EQ(m[2], root);
    // Converted now because the next regex_match overwrites m, even when it does not match.
    const double cached = std::stod(m[1]);
    std::size_t k = at + 3;
    // The optional line shifts the rest by one: with at = 0 the uncached line is at index 3
    // without it and at index 4 with it.
    if (std::regex_match(lines.at(k), m, kFallback)) ++k;  // a filesystem without O_DIRECT
    if (lines.size() < k + 7 || !std::regex_match(lines.at(k), m, kUncached)) {
        ADD_FAILURE() << "not the uncached line: " << lines.at(k);
        return lines.size();
    }
    // Here m holds the uncached match made in the condition above, not the cached one or a failed
    // fallback match.
    EXPECT_EQ(m[2], root);
    const double uncached = std::stod(m[1]);
    EXPECT_GT(cached, 0.0);
    EXPECT_GT(uncached, 0.0);
    EXPECT_EQ(lines.at(k + 1), "");
    EXPECT_EQ(lines.at(k + 2), std::string(69, '*'));
    std::smatch t;
    if (!std::regex_match(
            lines.at(k + 3), t,
            std::regex(
                "Total Disk I/O performance for drive (.*) is: ([0-9.e+]+) Megabytes/sec\\."))) {
        ADD_FAILURE() << "not the total line: " << lines.at(k + 3);
        return lines.size();
    }
    EXPECT_EQ(t[1], root);
    // The printed figures are rounded (three significant digits, two for the uncached
    // pass); their mean agrees with the total to that rounding.
    auto rounding = [](double printed, int digits) {
        // Half a unit of the last printed digit. For 123 at three digits the exponent is 2 - 3 + 1
        // = 0, giving 0.5; for 1.2 at two digits it is 0 - 2 + 1 = -1, giving 0.05. Zero is
        // handled apart because its logarithm is minus infinity.
        return printed == 0.0
                   ? 0.0
                   : 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(printed))) - digits + 1);
    };
    const double total = std::stod(t[2]);
    // For example, cached 1230 and uncached 45 have the mean 637.5, which may be printed as 638.
    // The tolerance is 0.5 + (5 + 0.5) / 2 = 3.25: the total's own rounding plus the mean of the
    // two inputs' roundings.
    EXPECT_NEAR(total, (cached + uncached) / 2,
                rounding(total, 3) + (rounding(cached, 3) + rounding(uncached, 2)) / 2);
    EXPECT_TRUE(
        std::regex_match(lines.at(k + 4), std::regex(R"(Total Disk Score:  \d+ DizaVidur)")))
        << lines.at(k + 4);
    EXPECT_TRUE(std::regex_match(
        lines.at(k + 5),
        std::regex(
            R"(This drive is \d+\.\d% (faster|slower) than a Seagate Mode 3 EIDE Decathalon)")))
        << lines.at(k + 5);
    // The closing row has 70 stars and the opening one 69, so the two cannot share one constant.
    EXPECT_EQ(lines.at(k + 6), std::string(70, '*'));
    // The index just past the closing stars, where the next drive's blank line would be. From at =
    // 0 it is 10, or 11 with the fallback line.
    return k + 7;
}

// The run's results hold the drive with the figures its lines print.
void ExpectRecordedAsItsLines(const std::vector<std::string>& lines, const std::string& root,
                              int nloops) {
    // The ASSERT macros below leave only this helper, not the test that called it, so a caller
    // goes on after a failure here.
    const kx::RunResults r = kx::CurrentRunResults();
    ASSERT_TRUE(r.disk.has_value());
    EXPECT_EQ(r.disk->passes, nloops);
    // Holds only for runs that tested a single drive; a run over several needs another check.
    ASSERT_EQ(r.disk->drives.size(), 1u);
    const kx::DriveResult& d = r.disk->drives[0];
    EXPECT_EQ(d.root, root);
    EXPECT_EQ(d.error, "");
    ASSERT_TRUE(d.cached && d.uncached && d.total);
    auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // The expected lines are rebuilt from the text stored in the results, not from the numbers, so
    // a figure formatted differently in the report and in the results is caught.
    EXPECT_TRUE(
        has("Cached I/O performance is: " + d.cached->text + " Megabytes/sec for drive " + root));
    EXPECT_TRUE(has("Uncached I/O performance is: " + d.uncached->text +
                    " Megabytes/sec for drive " + root));
    EXPECT_TRUE(has("Total Disk I/O performance for drive " + root + " is: " + d.total->text +
                    " Megabytes/sec."));
    EXPECT_TRUE(has("Total Disk Score:  " + std::to_string(d.total->score) + " DizaVidur"));
    EXPECT_TRUE(has("This drive is " + d.total->comparison.percent_text +
                    (d.total->comparison.faster ? "% faster" : "% slower") +
                    " than a Seagate Mode 3 EIDE Decathalon"));
    // The untruncated figures are those of the passes' totals.
    EXPECT_DOUBLE_EQ(d.cached->mb_per_s,
                     kx::MegabytesPerSecond(4096, 100, nloops, d.cached->total_ms));
    // 4096 times 100 is the 409600 bytes of the test file, the same size that the low-space box
    // asks for.
    EXPECT_DOUBLE_EQ(d.uncached->mb_per_s,
                     kx::MegabytesPerSecond(4096, 100, nloops, d.uncached->total_ms));
    // The total is the mean of the unrounded speeds, so it can be compared as a double, unlike the
    // printed figures, which need a tolerance.
    EXPECT_DOUBLE_EQ(d.total->mb_per_s, (d.cached->mb_per_s + d.uncached->mb_per_s) * 0.5);
    // The cast truncates, so an exact score of 1234.9 is stored as 1234, not rounded up.
    EXPECT_EQ(d.total->score, static_cast<long>(d.total->score_exact));
}

// The three loop counts share one directory, so the check on notes.txt at the end covers the three
// runs together. The count of 3 shows that an unusual number of loops still gets the short
// heading.
TEST_F(DiskTestTest, ARunReportsBothPassesAndTheTotalAndLeavesNothingBehind) {
    kxtest::FreshDirectory dir;
    kxtest::WriteFile(dir.path() / "notes.txt", "user data");
    UseDrives({dir.str()});
    const struct {
        int nloops;
        const char* heading;
    } cases[] = {{25, "Performing Short Disk Test."},
                 {50, "Performing Long Disk Test."},
                 {3, "Performing Short Disk Test."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nloops);
        // Report lines and progress records accumulate over runs, and the checks below count from
        // index 0, so both are emptied before each case.
        szGreetingClear();
        progress.clear();
        EXPECT_EQ(kx::DoDiskBench(c.nloops, chosen_drives), 0);
        const auto got = lines();
        // Equality with the report's size also proves that no line follows the drive's block.
        EXPECT_EQ(ExpectMeasuredDrive(got, 0, dir.str(), c.heading), got.size());
        ExpectRecordedAsItsLines(got, dir.str(), c.nloops);
        EXPECT_TRUE(messages.messages().empty());
        EXPECT_EQ(beeps, 0);
        EXPECT_EQ(kx::PassErrorCode(), 0);

        // One progress window for the drive, repainted after every loop of both passes.
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.front().event, kx::ProgressEvent::Opened);
        EXPECT_EQ(progress.front().caption, "Testing Drive " + dir.str() + " ...");
        EXPECT_EQ(progress.back().event, kx::ProgressEvent::Closed);
        EXPECT_EQ(Count(kx::ProgressEvent::Repainted), 2 * c.nloops);
        std::vector<float> percents;
        for (const auto& p : progress)
            if (p.event == kx::ProgressEvent::Repainted) percents.push_back(p.percent);
        // Progress spans both passes. With 25 loops there are 50 repaints, and index 24, the last
        // of the cached pass, must stand at one half.
        EXPECT_FLOAT_EQ(percents[static_cast<std::size_t>(c.nloops) - 1], 0.5f);
        EXPECT_FLOAT_EQ(percents.back(), 1.0f);
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        // The test file sat in the drive's root under a fresh name while the passes ran.
        const std::string file = progress[1].file;
        EXPECT_EQ(fs::path(file).parent_path(), dir.path());
        // rfind with position 0 can match only at the start, so a result of 0 means that the name
        // begins with "tem".
        EXPECT_EQ(fs::path(file).filename().string().rfind("tem", 0), 0u) << file;
        EXPECT_EQ(kx::TestFileName(), "");
        EXPECT_FALSE(kx::ProgressWindowExists());
    }
    EXPECT_EQ(kxtest::FilesIn(dir.path()), std::set<std::string>{"notes.txt"});
    EXPECT_EQ(kxtest::ReadFile(dir.path() / "notes.txt"), "user data");
}

// The middle drive is left out, so the second block must name the third root. The index returned
// for the first block is where the second has to begin, which leaves no room for lines about the
// skipped drive.
TEST_F(DiskTestTest, EveryChosenDriveInTableOrderAndNoOther) {
    kxtest::FreshDirectory a, b, c;
    UseDrives({a.str(), b.str(), c.str()}, {0, 2});
    EXPECT_EQ(kx::DoDiskTest(chosen_drives, 2), 0);
    const auto got = lines();
    std::size_t next = ExpectMeasuredDrive(got, 0, a.str(), "Performing Short Disk Test.");
    EXPECT_EQ(ExpectMeasuredDrive(got, next, c.str(), "Performing Short Disk Test."), got.size());
    EXPECT_EQ(Count(kx::ProgressEvent::Opened), 2);
    EXPECT_EQ(Count(kx::ProgressEvent::Closed), 2);
    // The unchosen drive is included, as no file may appear there either.
    for (auto* d : {&a, &b, &c}) EXPECT_TRUE(kxtest::FilesIn(d->path()).empty());
}

TEST_F(DiskTestTest, APassOfOperationsShorterThanATickIsStillMeasured) {
    // One loop of a cached pass is four operations over a 400 KB file, each mostly within
    // one tick: the pass's total comes from the microseconds, so every run has figures.
    kxtest::FreshDirectory dir;
    UseDrives({dir.str()}, {0});
    // Timing varies from run to run, so a total of zero might show up only now and then; twenty
    // runs make it likely to be seen.
    for (int run = 0; run < 20; ++run) {
        kx::szGreeting().Clear();
        ASSERT_EQ(kx::DoDiskTest(chosen_drives, 1), 0) << "run " << run;
        ExpectMeasuredDrive(lines(), 0, dir.str(), "Performing Short Disk Test.");
        const kx::RunResults r = kx::CurrentRunResults();
        ASSERT_TRUE(r.disk && r.disk->drives.size() == 1 && r.disk->drives[0].cached);
        EXPECT_GT(r.disk->drives[0].cached->total_ms, 0.0);
        EXPECT_DOUBLE_EQ(r.disk->drives[0].cached->mb_per_s,
                         kx::MegabytesPerSecond(4096, 100, 1, r.disk->drives[0].cached->total_ms));
    }
    EXPECT_TRUE(kxtest::FilesIn(dir.path()).empty());
}

// A 64 KB tmpfs cannot hold the 409600-byte file. The shortage is reported in two boxes but does
// not stop the test: the write is still tried, fails with code 3, and that ends the run before the
// second drive.
TEST_F(DiskTestTest, TooLittleSpaceGivesBothBoxesThenTheWriteFailsAndTheTestEnds) {
    kxtest::FreshDirectory dir;
    kxtest::ScopedMount small(dir.path() / "small", "tmpfs", "size=64k");
    KX_SKIP_UNLESS_MOUNTED(small);
    kxtest::WriteFile(dir.path() / "small" / "keep.txt", "keep me");
    kxtest::FreshDirectory other;
    UseDrives({small.str(), other.str()}, {0, 1});
    // Read after keep.txt is written, so that the number equals the one the box prints. The
    // assertion below it makes sure that the mount really is too small for the file.
    const auto free = platform::FreeBytes(small.str());
    ASSERT_TRUE(free);
    ASSERT_LT(*free, 409600u);

    EXPECT_EQ(kx::DoDiskTest(chosen_drives, 25), -1);
    kxtest::ExpectMessages(
        messages, {{"Not even disk space to complete test!", "Disk Exception!", MessageIcon::Error},
                   {kx::Format("Space needed: 409600 bytes, space available: %llu bytes",
                               static_cast<unsigned long long>(*free)),
                    "Disk Exception!", MessageIcon::Information},
                   {"Error writing data!", "File Exception!", MessageIcon::Warning}});
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(kx::PassErrorCode(), 3);
    // The second drive is not tested once a pass could not be measured.
    EXPECT_EQ(lines(), (std::vector<std::string>{"", "Performing Short Disk Test.",
                                                 "Error Measuring Disk I/O"}));
    const kx::RunResults r = kx::CurrentRunResults();
    ASSERT_TRUE(r.disk.has_value());
    // The failed drive is recorded with its error text and without figures, and the drive never
    // reached has no entry.
    ASSERT_EQ(r.disk->drives.size(), 1u);
    EXPECT_EQ(r.disk->drives[0].root, small.str());
    EXPECT_EQ(r.disk->drives[0].error, "Error Measuring Disk I/O");
    EXPECT_FALSE(r.disk->drives[0].cached.has_value());
    EXPECT_FALSE(r.disk->drives[0].total.has_value());
    EXPECT_FALSE(kx::ProgressWindowExists());
    EXPECT_EQ(kxtest::FilesIn(small.str()), std::set<std::string>{"keep.txt"});
    EXPECT_EQ(kxtest::ReadFile(dir.path() / "small" / "keep.txt"), "keep me");
    EXPECT_TRUE(kxtest::FilesIn(other.path()).empty());
}

// Both failures come before any file exists, yet they differ: a missing root beeps once and sets
// code 12, a read-only one is silent and sets code 1. The report reads the same for both.
TEST_F(DiskTestTest, SetUpFailuresGiveTheirBoxAndCodeAndNothingIsLeft) {
    kxtest::FreshDirectory dir;
    kxtest::ScopedMount read_only(dir.path() / "ro", "tmpfs", "size=1m", MS_RDONLY);
    KX_SKIP_UNLESS_MOUNTED(read_only);
    struct Case {
        const char* what;
        std::string root;
        Message box;
        int beeps;
        int code;
    };
    // This path is never created, which is how a drive that vanished after enumeration is
    // imitated.
    const std::string gone = dir.str() + "/unplugged";
    const Case cases[] = {
        {"the drive is gone",
         gone,
         {"Error Accessing Drive " + gone + "!", "Disk Exception!", MessageIcon::Warning},
         1,
         12},
        {"the drive is read-only",
         read_only.str(),
         {"Error writing file to disk " + read_only.str() + "!", "Disk Exception!",
          MessageIcon::Warning},
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        // The counter lives as long as the fixture, so without this the beep of the first case
        // would be counted in the second.
        beeps = 0;
        UseDrives({c.root});
        EXPECT_EQ(kx::DoDiskTest(chosen_drives, 25), -1);
        // One box: the failed set-up leaves no file, so there is nothing to delete.
        kxtest::ExpectMessages(messages, {c.box});
        EXPECT_EQ(beeps, c.beeps);
        EXPECT_EQ(kx::PassErrorCode(), c.code);
        EXPECT_EQ(lines(), (std::vector<std::string>{"", "Performing Short Disk Test.",
                                                     "Error Measuring Disk I/O"}));
        EXPECT_FALSE(kx::ProgressWindowExists());
    }
    EXPECT_TRUE(kxtest::FilesIn(read_only.str()).empty());
    // The one entry left is the mount point itself.
    EXPECT_EQ(kxtest::FilesIn(dir.path()), std::set<std::string>{"ro"});
}

// One tmpfs is reachable by two paths: a read-only bind that serves as the drive, and the writable
// mount that holds HOME. The test file may go to HOME because it is on the same filesystem, so the
// figures still describe that drive.
TEST_F(DiskTestTest, AnUnwritableRootSendsTheFileToTheHomeDirectoryOnThatFilesystem) {
    kxtest::FreshDirectory dir;
    kxtest::ScopedMount ram(dir.path() / "ram", "tmpfs", "size=4m");
    KX_SKIP_UNLESS_MOUNTED(ram);
    const fs::path home = dir.path() / "ram" / "home";
    // Has to come after the tmpfs is mounted; made earlier, the directory would lie on the
    // filesystem underneath and be hidden by the mount.
    fs::create_directories(home);
    auto root = kxtest::ScopedMount::ReadOnlyBind(dir.path() / "ram", dir.path() / "root");
    KX_SKIP_UNLESS_MOUNTED(root);
    ::setenv("HOME", home.c_str(), 1);
    UseDrives({root.str()});
    EXPECT_EQ(kx::DoDiskTest(chosen_drives, 2), 0);
    const auto got = lines();
    // The report names the drive's root, although the file was written in the home directory.
    EXPECT_EQ(ExpectMeasuredDrive(got, 0, root.str(), "Performing Short Disk Test."), got.size());
    EXPECT_TRUE(messages.messages().empty());
    ASSERT_GT(progress.size(), 1u);
    EXPECT_EQ(fs::path(progress[1].file).parent_path(), home);
    EXPECT_TRUE(kxtest::FilesIn(home).empty());
}

TEST_F(DiskTestTest, AFilesystemWithoutUncachedAccessSaysSoOnceAndDropsPagesInstead) {
    kxtest::FreshDirectory dir;
    kxtest::ScopedMount ram(dir.path() / "ramfs", "ramfs", "");
    KX_SKIP_UNLESS_MOUNTED(ram);
    UseDrives({ram.str()});
    EXPECT_EQ(kx::DoDiskTest(chosen_drives, 3), 0);
    const auto got = lines();
    // Guards the fixed indexes below: 2 is the cached line, 3 the fallback notice and 4 the
    // uncached line.
    ASSERT_GE(got.size(), 5u);
    EXPECT_TRUE(std::regex_match(got[2], kCached)) << got[2];
    EXPECT_EQ(got[3],
              "Drive " + ram.str() +
                  " refuses uncached file access: the file's cached pages are written back and "
                  "dropped before each operation instead.");
    EXPECT_TRUE(std::regex_match(got[4], kUncached)) << got[4];
    // The helper skips just one fallback line, so a notice repeated for each of the three loops
    // would fail here.
    EXPECT_EQ(ExpectMeasuredDrive(got, 0, ram.str(), "Performing Short Disk Test."), got.size());
    ExpectRecordedAsItsLines(got, ram.str(), 3);
    EXPECT_TRUE(kx::CurrentRunResults().disk->drives.at(0).pages_dropped);
    EXPECT_TRUE(kxtest::FilesIn(ram.str()).empty());
}

TEST_F(DiskTestTest, AFileThatCannotBeOpenedIsStillRemoved) {
    kxtest::FreshDirectory dir;
    UseDrives({dir.str()});
    // The arguments after the point are how many calls to let through and how many to fail then:
    // here the very first open fails.
    platform::fault::Arm(platform::fault::Point::FileOpen, 0, 1);
    EXPECT_EQ(kx::DoDiskTest(chosen_drives, 25), -1);
    kxtest::ExpectMessages(
        messages, {{"Error opening file for read/write!", "File Exception!", MessageIcon::Error}});
    EXPECT_EQ(kx::PassErrorCode(), 2);
    EXPECT_EQ(lines().back(), "Error Measuring Disk I/O");
    EXPECT_TRUE(kxtest::FilesIn(dir.path()).empty());
}

// Calls the operations directly instead of through DoDiskTest(), so that the return value of each
// can be seen. The test has to do the set-up and clean-up itself: choose the drive, call
// diskio0(), run the operations, then endtest().
TEST_F(DiskTestTest, EachFailedOperationSetsItsCodeAndTheRestOfThePassReturnsAtOnce) {
    kxtest::FreshDirectory dir;
    UseDrives({dir.str()});
    using platform::fault::Point;
    struct Case {
        Point point;
        int skip;
        int failing;  // 1..4: which operation fails
        const char* text;
        int code;
    };
    // Operations 1 and 3 write and 2 and 4 read, 100 blocks each. Skipping 100 calls lets the
    // whole first write or read succeed, so the fault hits the first block of operation 3 or 4.
    const Case cases[] = {{Point::FileWrite, 0, 1, "Error writing data!", 3},
                          {Point::FileRead, 0, 2, "Error reading data!", 5},
                          {Point::FileWrite, 100, 3, "Error writing data2!", 7},
                          {Point::FileRead, 100, 4, "Error reading data2!", 9}};
    unsigned long (*const operations[])() = {kx::diskio1, kx::diskio2, kx::diskio3, kx::diskio4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        messages.clear();
        kx::SetDriveUnderTest(dir.str());
        kx::diskio0();
        // From the second case on this also shows that diskio0() clears the code left by the case
        // before.
        ASSERT_EQ(kx::PassErrorCode(), 0);
        platform::fault::Arm(c.point, c.skip, 1);
        for (int k = 1; k <= 4; ++k) {
            const unsigned long ms = operations[k - 1]();
            // The failing operation still returns a time; only those after it return ~0ul. With
            // failing = 2, operations 1 and 2 give times and 3 and 4 give ~0ul, so the error code,
            // not the return value, tells which one failed.
            if (k <= c.failing) {
                EXPECT_NE(ms, ~0ul) << "operation " << k;
            } else {
                EXPECT_EQ(ms, ~0ul) << "operation " << k;
            }
        }
        // A later operation of the same pass does nothing, even the one that would work.
        EXPECT_EQ(kx::diskio1(), ~0ul);
        kxtest::ExpectMessages(messages, {{c.text, "File Exception!", MessageIcon::Warning}});
        EXPECT_EQ(kx::PassErrorCode(), c.code);
        kx::endtest();
        platform::fault::DisarmAll();
        EXPECT_TRUE(kxtest::FilesIn(dir.path()).empty());
    }
    // The next set-up starts clean.
    kx::diskionocache();
    EXPECT_EQ(kx::PassErrorCode(), 0);
    EXPECT_NE(kx::diskio1(), ~0ul);
    kx::endtest();
    EXPECT_TRUE(kxtest::FilesIn(dir.path()).empty());
}

// A delete that fails does not fail the run, which returns 0 both times. There is one box whether
// or not the second try works; only a file that really stays is named in the report.
TEST_F(DiskTestTest, AFailedDeleteIsToldAndTriedAgain) {
    kxtest::FreshDirectory dir;
    UseDrives({dir.str()});
    // The delete fails once: the box, then the second try removes the file.
    platform::fault::Arm(platform::fault::Point::FileRemove, 0, 1);
    EXPECT_EQ(kx::DoDiskTest(chosen_drives, 2), 0);
    kxtest::ExpectMessages(messages,
                           {{"Error deleting file!", "File Exception", MessageIcon::Warning}});
    const auto got = lines();
    EXPECT_EQ(ExpectMeasuredDrive(got, 0, dir.str(), "Performing Short Disk Test."), got.size());
    EXPECT_TRUE(kxtest::FilesIn(dir.path()).empty());

    // It keeps failing: the report names the file that stays.
    messages.clear();
    szGreetingClear();
    // Two failures use up both the first try and the second, so the file remains.
    platform::fault::Arm(platform::fault::Point::FileRemove, 0, 2);
    EXPECT_EQ(kx::DoDiskTest(chosen_drives, 2), 0);
    kxtest::ExpectMessages(messages,
                           {{"Error deleting file!", "File Exception", MessageIcon::Warning}});
    const auto left = kxtest::FilesIn(dir.path());
    // Must hold before the set's first element is read.
    ASSERT_EQ(left.size(), 1u);
    const std::string name = (dir.path() / *left.begin()).string();
    // Index 2 is directly after the heading, where a normal report has its cached line.
    EXPECT_EQ(lines().at(2), "The test file " + name + " could not be removed.");
    fs::remove(name);
}

// The file of a run killed with SIGKILL (its process has ended) is removed by the next
// disk test on that drive, which says so on standard error; the user's files stay.
TEST_F(DiskTestTest, TheNextRunRemovesTheFileOfAKilledRunAndSaysSo) {
    kxtest::FreshDirectory dir;
    kxtest::WriteFile(dir.path() / "notes.txt", "user data");
    // The child ends at once and is reaped by waitpid, so its number belongs to no running
    // process. Left unreaped it would remain as a zombie, which still looks like an existing
    // process. _exit keeps the child from running the exit handlers and flushing the buffers it
    // inherited from the test.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // The name carries the process number after "tem": for child 4321 it is tem4321_Ab12Cd.tmp.
    // That number ties the file to a run that has ended.
    const fs::path left = dir.path() / ("tem" + std::to_string(child) + "_Ab12Cd.tmp");
    kxtest::WriteFile(left, std::string(409600, 'x'));
    UseDrives({dir.str()});
    testing::internal::CaptureStderr();
    EXPECT_EQ(kx::DoDiskBench(3, chosen_drives), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    // The comma after the path makes sure that the whole name was printed, not just a beginning of
    // it.
    EXPECT_NE(err.find("Removed " + left.string() + ","), std::string::npos) << err;
    EXPECT_EQ(kxtest::FilesIn(dir.path()), std::set<std::string>{"notes.txt"});
}

}  // namespace
