// The disk test's passes and operations. The test file lives in `filehandle`, which
// removes it on every way out of a pass (and the platform layer on a fatal signal).
#include "main/disk/disk_test.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "main/disk/disk_figures.h"
#include "main/disk/drive_table.h"
#include "main/engine/progress.h"
#include "main/engine/report_lines.h"
#include "main/engine/results_text.h"
#include "main/engine/run_mode.h"
#include "main/engine/run_results.h"
#include "main/engine/run_stop.h"
#include "platform/beep.h"
#include "platform/drives.h"
#include "platform/message_sink.h"
#include "platform/scratch_file.h"
#include "platform/stop_request.h"
#include "platform/tick_clock.h"

namespace kx {

namespace {

// The drive under test, the current test file's name (read by progress observers on
// other threads, so it is guarded) and the current pass's error state.
std::string thedrive;
std::mutex g_filename_mutex;
std::string g_filename;
int filerror = 0;

void SetFileName(std::string name) {
    std::lock_guard lock(g_filename_mutex);
    g_filename = std::move(name);
}

using platform::MessageIcon;
using platform::ScratchFile;

constexpr unsigned long kFailed = ~0ul;

// The block buffer, aligned for uncached transfers.
alignas(4096) unsigned char buf[4096];
ScratchFile filehandle;
std::string errorbuf;
// The last set-up found the filesystem refusing uncached access (and said so).
bool pages_dropped = false;

void Fail(const char* text, const char* caption, MessageIcon icon, int code) {
    platform::ShowMessage(text, caption, icon);
    filerror = code;
}

// The fallback of a filesystem that refuses uncached access: before each operation the
// file's pages are written back and dropped, outside the timed span.
void PrepareOperation() {
    if (filehandle.bypass() == ScratchFile::Bypass::DropPages) filehandle.DropCachedPages();
}

// A run killed with SIGKILL leaves its test file behind: before the next test file is
// made, the ones left in the places a test file can go are removed, and the user told.
void RemoveLeftoverTestFiles(const std::string& root, const std::string& prefix) {
    std::vector<std::string> places = platform::TestFileFallbackDirectories();
    places.insert(places.begin(), root);
    for (const std::string& place : places) {
        if (place.empty()) continue;
        for (const std::string& path : platform::RemoveLeftoverFiles(place, prefix))
            std::fprintf(stderr, "Removed %s, the test file of a run that was ended by force.\n",
                         path.c_str());
    }
}

void SetUp(ScratchFile::Access access) {
    filerror = 0;
    pages_dropped = false;
    // (No process error mode to set: the system shows no boxes of its own here.)
    const std::uint64_t needed =
        static_cast<std::uint64_t>(blocksize) * static_cast<std::uint64_t>(filesize);
    const auto free = platform::FreeBytes(thedrive);
    if (!free) {
        platform::Beep();
        errorbuf = Format("Error Accessing Drive %s!", thedrive.c_str());
        Fail(errorbuf.c_str(), "Disk Exception!", MessageIcon::Warning, 12);
        return;
    }
    if (*free < needed) {
        platform::Beep();
        platform::ShowMessage("Not even disk space to complete test!", "Disk Exception!",
                              MessageIcon::Error);
        errorbuf =
            Format("Space needed: %llu bytes, space available: %llu bytes",
                   static_cast<unsigned long long>(needed), static_cast<unsigned long long>(*free));
        platform::ShowMessage(errorbuf, "Disk Exception!", MessageIcon::Information);
    }
    // The name prefix "tempfile", of which the first three letters are used.
    const std::string prefix = std::string("tempfile").substr(0, 3);
    RemoveLeftoverTestFiles(thedrive, prefix);
    const auto dir = platform::TestFileDirectory(thedrive);
    if (!dir || !filehandle.Create(*dir, prefix)) {
        errorbuf = Format("Error writing file to disk %s!", thedrive.c_str());
        Fail(errorbuf.c_str(), "Disk Exception!", MessageIcon::Warning, 1);
        return;
    }
    SetFileName(filehandle.path());
    if (!filehandle.Open(access, blocksize)) {
        Fail("Error opening file for read/write!", "File Exception!", MessageIcon::Error, 2);
        return;
    }
    if (access == ScratchFile::Access::Uncached &&
        filehandle.bypass() == ScratchFile::Bypass::DropPages) {
        pages_dropped = true;
        passtring(
            Format("Drive %s refuses uncached file access: the file's cached pages are written "
                   "back and dropped before each operation instead.",
                   thedrive.c_str()));
    }
}

// One timed operation's span: its whole milliseconds, as the operation returns them
// (all ones when it did not run), and its milliseconds to the microsecond from the same
// two clock readings, which the pass total sums (-1 when it did not run, as the whole
// value read as signed).
struct OperationTime {
    unsigned long ms;
    double precise_ms;
};
constexpr OperationTime kNotRun{kFailed, -1.0};

OperationTime Between(std::int64_t start_us, std::int64_t end_us) {
    return {static_cast<unsigned long>(platform::TickOf(end_us) - platform::TickOf(start_us)),
            static_cast<double>(end_us - start_us) * 0.001};
}

OperationTime Sequential(bool write, const char* error, int code) {
    if (filerror != 0) return kNotRun;
    PrepareOperation();
    const std::int64_t start = platform::ClockMicroseconds();
    bool ok = filehandle.Seek(0);
    for (int k = 0; ok && k < filesize; ++k)
        ok = write ? filehandle.Write(buf, blocksize) : filehandle.Read(buf, blocksize);
    const std::int64_t end = platform::ClockMicroseconds();
    if (!ok) Fail(error, "File Exception!", MessageIcon::Warning, code);
    return Between(start, end);
}

OperationTime Random(bool write, const char* error, int code) {
    if (filerror != 0) return kNotRun;
    PrepareOperation();
    DiskRandom random(static_cast<std::uint32_t>(std::time(nullptr)));
    const std::int64_t start = platform::ClockMicroseconds();
    bool ok = true;
    for (int k = 0; ok && k < filesize; ++k) {
        ok = filehandle.Seek(RandomPosition(random.Next(), filesize, blocksize));
        if (ok) ok = write ? filehandle.Write(buf, blocksize) : filehandle.Read(buf, blocksize);
    }
    const std::int64_t end = platform::ClockMicroseconds();
    if (!ok) Fail(error, "File Exception!", MessageIcon::Warning, code);
    return Between(start, end);
}

OperationTime SequentialWrite() {
    return Sequential(true, "Error writing data!", 3);
}
OperationTime SequentialRead() {
    return Sequential(false, "Error reading data!", 5);
}
OperationTime RandomWrite() {
    return Random(true, "Error writing data2!", 7);
}
OperationTime RandomRead() {
    return Random(false, "Error reading data2!", 9);
}

// One pass: set-up, nloops rounds of the four operations, clean-up. The progress
// fraction runs from base to base + 0.5. Returns the pass total in milliseconds, to the
// microsecond, so that a pass of operations shorter than a tick still has its time. A
// stop ends the pass after the round in progress; its file is removed all the same.
double RunPass(void (*setup)(), int nloops, float base) {
    setup();
    double total = 0.0;
    for (int j = 1; j <= nloops; ++j) {
        total += SequentialWrite().precise_ms;
        total += SequentialRead().precise_ms;
        total += RandomWrite().precise_ms;
        total += RandomRead().precise_ms;
        globalpercent = base + static_cast<float>(j) / static_cast<float>(nloops) * 0.5f;
        RepaintProgress();
        if (platform::StopRequested()) break;
    }
    endtest();
    return total;
}

}  // namespace

void diskio0() {
    SetUp(ScratchFile::Access::Cached);
}
void diskionocache() {
    SetUp(ScratchFile::Access::Uncached);
}

unsigned long diskio1() {
    return SequentialWrite().ms;
}
unsigned long diskio2() {
    return SequentialRead().ms;
}
unsigned long diskio3() {
    return RandomWrite().ms;
}
unsigned long diskio4() {
    return RandomRead().ms;
}

void endtest() {
    filehandle.Close();
    // Only a file this pass created is removed (a set-up that failed before may have
    // created none).
    if (!filehandle.created()) {
        SetFileName({});
        return;
    }
    if (!filehandle.Remove()) {
        platform::ShowMessage("Error deleting file!", "File Exception", MessageIcon::Warning);
        // One more try once the box is answered; a file that still cannot go is named
        // in the report so that it is not left behind unknown.
        if (!filehandle.Remove()) {
            passtring(Format("The test file %s could not be removed.", TestFileName().c_str()));
            filehandle.Release();
        }
    }
    SetFileName({});
}

void SetDriveUnderTest(const std::string& root) {
    thedrive = root;
}

std::string TestFileName() {
    std::lock_guard lock(g_filename_mutex);
    return g_filename;
}

int PassErrorCode() {
    return filerror;
}

long DoDiskTest(const DriveChoice& drives, int nloops) {
    StartDiskResults(nloops);
    for (auto& byte : buf) byte = static_cast<unsigned char>(fillchar);
    const std::vector<platform::LogicalDrive> fixed = FixedDrives();
    for (int i = 0; i < static_cast<int>(fixed.size()) && i < kMaxDrives; ++i) {
        if (i >= kChoosableDrives || !drives[static_cast<std::size_t>(i)]) continue;
        if (StopAtSafePoint()) return 1;
        passtring("");
        passtring(nloops == 50 ? "Performing Long Disk Test." : "Performing Short Disk Test.");
        thedrive = fixed[static_cast<std::size_t>(i)].root;
        globalpercent = 0.0f;
        if (!ProgressWindowExists())
            OpenProgressWindow(Format("Testing Drive %s ...", thedrive.c_str()));

        // The drive's results say what was measured, also when a pass could not be.
        DriveResult drive;
        drive.root = thedrive;
        auto not_measured = [&drive] {
            passtring("Error Measuring Disk I/O");
            CloseProgressWindow();
            drive.error = "Error Measuring Disk I/O";
            RecordDrive(std::move(drive));
            return -1;
        };

        // A stopped drive's passes are left out: the run ends with "Test Aborted!".
        auto stopped = [] {
            CloseProgressWindow();
            return StopAtSafePoint() ? 1 : 0;
        };
        const double total = RunPass(diskio0, nloops, 0.0f);
        if (platform::StopRequested()) return stopped();
        if (total <= 0) return not_measured();
        const double mbytes_per_sec = MegabytesPerSecond(blocksize, filesize, nloops, total);
        passtring(CachedLine(mbytes_per_sec, thedrive));
        drive.cached = DiskPassResult{mbytes_per_sec, CachedFigureText(mbytes_per_sec), total};

        const double total2 = RunPass(diskionocache, nloops, globalpercent);
        if (platform::StopRequested()) return stopped();
        drive.pages_dropped = pages_dropped;
        if (total2 <= 0) return not_measured();
        const double mbytes_per_sec2 = MegabytesPerSecond(blocksize, filesize, nloops, total2);
        passtring(UncachedLine(mbytes_per_sec2, thedrive));
        drive.uncached =
            DiskPassResult{mbytes_per_sec2, UncachedFigureText(mbytes_per_sec2), total2};
        CloseProgressWindow();
        for (const std::string& line : TotalLines(thedrive, mbytes_per_sec, mbytes_per_sec2))
            passtring(line);
        const DiskTotal t = DiskTotalOf(mbytes_per_sec, mbytes_per_sec2);
        drive.total =
            DiskTotalResult{t.avg, TotalFigureText(t.avg), t.score, static_cast<double>(t.rel),
                            ComparisonOf(t.faster, t.percent)};
        RecordDrive(std::move(drive));
    }
    return 0;
}

long DoDiskBench(int nloops, const DriveChoice& drives) {
    if (nloops == 0)
        EnumerateDrives();
    else
        DoDiskTest(drives, nloops);
    return 0;
}

}  // namespace kx
